/*
 * Serves API 2 hosts from an API 3 factory, forwarding plain queries and leaving the differences
 * in scanner and callback interfaces to the proxies.
 */
#include "adapters/asset_discovery_adapter_api2.h"

#include <utility>

#include "adapters/proxied_scanner.h"

namespace asset_discovery::api2 {

AssetDiscoveryFactoryAdapter::AssetDiscoveryFactoryAdapter(std::unique_ptr<api3::IFactory> factory)
    : factory_(std::move(factory)) {}

std::unique_ptr<IScanner> AssetDiscoveryFactoryAdapter::CreateScanner(IScannerCallback* callback) {
  // Empty when `callback` is null or the newer factory makes no scanner.
  return CreateProxiedScanner<2>(*factory_, callback);
}

std::vector<LocalizationEntry> AssetDiscoveryFactoryAdapter::GetLocalizationTable() {
  return factory_->GetLocalizationTable();
}

std::string AssetDiscoveryFactoryAdapter::GetVersion() {
  return factory_->GetVersion();
}

}  // namespace asset_discovery::api2

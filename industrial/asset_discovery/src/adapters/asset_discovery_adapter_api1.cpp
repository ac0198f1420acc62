/*
 * Serves API 1 hosts from an API 2 factory: table and version queries are forwarded as they are,
 * while scanners are wrapped in proxies between the two versions.
 */
#include "adapters/asset_discovery_adapter_api1.h"

#include <utility>

#include "adapters/proxied_scanner.h"

namespace asset_discovery::api1 {

AssetDiscoveryFactoryAdapter::AssetDiscoveryFactoryAdapter(std::unique_ptr<api2::IFactory> factory)
    : factory_(std::move(factory)) {}

std::unique_ptr<IScanner> AssetDiscoveryFactoryAdapter::CreateScanner(IScannerCallback* callback) {
  // Also empty when `callback` is null.
  return CreateProxiedScanner<1>(*factory_, callback);
}

std::vector<LocalizationEntry> AssetDiscoveryFactoryAdapter::GetLocalizationTable() {
  return factory_->GetLocalizationTable();
}

std::string AssetDiscoveryFactoryAdapter::GetVersion() {
  return factory_->GetVersion();
}

}  // namespace asset_discovery::api1

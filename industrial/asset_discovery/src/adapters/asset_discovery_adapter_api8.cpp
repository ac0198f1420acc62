/*
 * Puts the engine's own factory behind the API 8 interface, the end of the adapter chain. Queries
 * go straight to the engine, while scanners and their callbacks are joined to it through proxies.
 */
#include "adapters/asset_discovery_adapter_api8.h"

#include <utility>

#include "adapters/proxied_scanner.h"

namespace asset_discovery::api8 {

AssetDiscoveryFactoryAdapter::AssetDiscoveryFactoryAdapter(
    std::unique_ptr<AssetDiscoveryFactory> factory)
    : factory_(std::move(factory)) {}

std::unique_ptr<IScanner> AssetDiscoveryFactoryAdapter::CreateScanner(IScannerCallback* callback) {
  // A null `callback` still reaches the engine's factory as null, and the result is then empty
  // whatever the engine returns.
  return CreateProxiedScanner<8>(*factory_, callback);
}

std::vector<LocalizationEntry> AssetDiscoveryFactoryAdapter::GetLocalizationTable() {
  return factory_->GetLocalizationTable();
}

std::string AssetDiscoveryFactoryAdapter::GetVersion() {
  return factory_->GetVersion();
}

std::string AssetDiscoveryFactoryAdapter::GetProtocolStackFeatures() {
  return factory_->GetProtocolStackFeatures();
}

Result AssetDiscoveryFactoryAdapter::GetStatus() {
  return factory_->GetStatus();
}

std::vector<std::string> AssetDiscoveryFactoryAdapter::GetProtocolStackKeys() {
  return factory_->GetProtocolStackKeys();
}

}  // namespace asset_discovery::api8

/*
 * Serves API 7 hosts from an API 8 factory: the queries for texts and status are forwarded
 * unchanged, and only scanner creation translates between the versions.
 */
#include "adapters/asset_discovery_adapter_api7.h"

#include <utility>

#include "adapters/proxied_scanner.h"

namespace asset_discovery::api7 {

AssetDiscoveryFactoryAdapter::AssetDiscoveryFactoryAdapter(std::unique_ptr<api8::IFactory> factory)
    : factory_(std::move(factory)) {}

std::unique_ptr<IScanner> AssetDiscoveryFactoryAdapter::CreateScanner(IScannerCallback* callback) {
  // The factory is only lent for this call; the returned proxy owns the newer scanner and the
  // callback proxy, not the factory.
  return CreateProxiedScanner<7>(*factory_, callback);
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

}  // namespace asset_discovery::api7

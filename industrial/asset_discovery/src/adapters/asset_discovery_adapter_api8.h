#pragma once

#include <memory>
#include <string>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery::api8 {

// Presents the engine's factory to hosts of API 8, and to the adapters of the older versions
// stacked on it. It owns the factory: deleting the adapter deletes the factory.
class AssetDiscoveryFactoryAdapter final : public IFactory {
 public:
  // Takes `factory` over.
  explicit AssetDiscoveryFactoryAdapter(std::unique_ptr<AssetDiscoveryFactory> factory);

  // The factory's scanner behind the API-8 scanner proxy, which also owns the callback proxy the
  // scanner reports to. Empty when the factory makes no scanner.
  std::unique_ptr<IScanner> CreateScanner(IScannerCallback* callback) override;
  std::vector<LocalizationEntry> GetLocalizationTable() override;
  // "5.0.0.351", whatever version the host speaks.
  std::string GetVersion() override;
  // Empty when the rules archive had no features entry.
  std::string GetProtocolStackFeatures() override;
  // Always code 0.
  Result GetStatus() override;
  // The keys of the protocol stack table in the table's order.
  std::vector<std::string> GetProtocolStackKeys() override;

 private:
  std::unique_ptr<AssetDiscoveryFactory> factory_;
};

}  // namespace asset_discovery::api8

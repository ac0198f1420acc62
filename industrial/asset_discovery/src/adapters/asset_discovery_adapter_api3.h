#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shared/pdk_context/adapters/api3/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api4/asset_discovery_api.h"

namespace asset_discovery::api3 {

// Presents the API-4 factory to hosts of API 3. It owns that factory, and through it the rest of
// the chain: deleting the adapter deletes the chain and the engine's factory.
class AssetDiscoveryFactoryAdapter final : public IFactory {
 public:
  // Takes `factory` over.
  explicit AssetDiscoveryFactoryAdapter(std::unique_ptr<api4::IFactory> factory);

  // Empty when the newer factory makes no scanner.
  std::unique_ptr<IScanner> CreateScanner(IScannerCallback* callback) override;
  std::vector<LocalizationEntry> GetLocalizationTable() override;
  std::string GetVersion() override;
  std::string GetProtocolStackFeatures() override;
  Result GetStatus() override;

 private:
  std::unique_ptr<api4::IFactory> factory_;
};

}  // namespace asset_discovery::api3

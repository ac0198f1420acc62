#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shared/pdk_context/adapters/api4/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api5/asset_discovery_api.h"

namespace asset_discovery::api4 {

// Presents the API-5 factory to hosts of API 4. It owns that factory, and through it the rest of
// the chain: deleting the adapter deletes the chain and the engine's factory.
class AssetDiscoveryFactoryAdapter final : public IFactory {
 public:
  // Takes `factory` over.
  explicit AssetDiscoveryFactoryAdapter(std::unique_ptr<api5::IFactory> factory);

  // Empty when the newer factory makes no scanner.
  std::unique_ptr<IScanner> CreateScanner(IScannerCallback* callback) override;
  std::vector<LocalizationEntry> GetLocalizationTable() override;
  std::string GetVersion() override;
  std::string GetProtocolStackFeatures() override;
  Result GetStatus() override;

 private:
  std::unique_ptr<api5::IFactory> factory_;
};

}  // namespace asset_discovery::api4

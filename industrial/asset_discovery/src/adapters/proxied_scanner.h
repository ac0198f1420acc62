#pragma once

#include <memory>
#include <utility>

#include "shared/pdk_context/adapters/api2/asset_discovery_adapter_proxies.h"

namespace asset_discovery {

// A scanner of API `Version` made by `newerFactory`, which serves the next newer version (for
// version 8: the engine's factory). The factory sees `callback` behind a callback proxy, and its
// scanner comes back behind a scanner proxy that owns both. Empty when the factory makes no
// scanner. A null `callback` goes on as null, so that the engine's scanner creation refuses it
// and says why. When an allocation fails, what was made is released and the exception goes on.
template <unsigned Version, typename NewerFactory>
std::unique_ptr<typename industrial_pdk::AssetDiscoveryApi<Version>::Scanner> CreateProxiedScanner(
    NewerFactory& newerFactory,
    typename industrial_pdk::AssetDiscoveryApi<Version>::ScannerCallback* callback) {
  using Api = industrial_pdk::AssetDiscoveryApi<Version>;
  using NewerApi = industrial_pdk::AssetDiscoveryApi<industrial_pdk::NewerApiVersion(Version)>;
  using CallbackProxy =
      typename industrial_pdk::Translate<std::unique_ptr<typename NewerApi::ScannerCallback>,
                                         typename Api::ScannerCallback*>::ScannerCallbackProxy;
  using ScannerProxy =
      typename industrial_pdk::Translate<std::unique_ptr<typename Api::Scanner>,
                                         std::unique_ptr<typename NewerApi::Scanner>>::ScannerProxy;

  std::unique_ptr<typename NewerApi::ScannerCallback> callbackProxy;
  if (callback != nullptr) {
    callbackProxy = std::make_unique<CallbackProxy>(callback);
  }
  std::unique_ptr<typename NewerApi::Scanner> scanner =
      newerFactory.CreateScanner(callbackProxy.get());
  if (scanner == nullptr || callbackProxy == nullptr) {
    return nullptr;
  }
  return std::make_unique<ScannerProxy>(std::move(scanner), std::move(callbackProxy));
}

}  // namespace asset_discovery

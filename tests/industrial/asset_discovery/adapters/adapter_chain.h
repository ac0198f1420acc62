#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "adapters/asset_discovery_adapter_api1.h"
#include "adapters/asset_discovery_adapter_api2.h"
#include "adapters/asset_discovery_adapter_api3.h"
#include "adapters/asset_discovery_adapter_api4.h"
#include "adapters/asset_discovery_adapter_api5.h"
#include "adapters/asset_discovery_adapter_api6.h"
#include "adapters/asset_discovery_adapter_api7.h"
#include "shared/pdk_context/adapters/api_versions.h"

namespace asset_discovery::test {

// The adapter that presents API `Version` (1 to 7) on top of the next newer version.
template <unsigned Version>
using AdapterOf = std::tuple_element_t<
    Version - 1, std::tuple<api1::AssetDiscoveryFactoryAdapter, api2::AssetDiscoveryFactoryAdapter,
                            api3::AssetDiscoveryFactoryAdapter, api4::AssetDiscoveryFactoryAdapter,
                            api5::AssetDiscoveryFactoryAdapter, api6::AssetDiscoveryFactoryAdapter,
                            api7::AssetDiscoveryFactoryAdapter>>;

// `innermost` behind the adapters 7, 6, ..., Version, as the entry points build the chain.
template <unsigned Version>
std::unique_ptr<typename industrial_pdk::AssetDiscoveryApi<Version>::Factory> AdapterChain(
    std::unique_ptr<api8::IFactory> innermost) {
  if constexpr (Version == industrial_pdk::kNewestApiVersion) {
    return innermost;
  } else {
    return std::make_unique<AdapterOf<Version>>(AdapterChain<Version + 1>(std::move(innermost)));
  }
}

// Names the cases of a test typed over std::integral_constant<unsigned, Version>.
struct ApiVersionName {
  template <typename T>
  static std::string GetName(int) {
    return "Api" + std::to_string(T::value);
  }
};

template <unsigned... Versions>
using ApiVersionTypes = ::testing::Types<std::integral_constant<unsigned, Versions>...>;

using OlderApiVersions = ApiVersionTypes<1, 2, 3, 4, 5, 6, 7>;

}  // namespace asset_discovery::test

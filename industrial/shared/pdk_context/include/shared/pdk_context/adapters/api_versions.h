#pragma once

#include <concepts>
#include <utility>

#include "shared/pdk_context/adapters/api1/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api2/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api3/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api4/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api5/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api6/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api7/asset_discovery_api.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

// The plug-in interfaces by API version number, and the version of each interface, so that code
// bridging two versions can be written once for all of them.
namespace industrial_pdk {

inline constexpr unsigned kOldestApiVersion = 1;
inline constexpr unsigned kNewestApiVersion = 8;

// The version that version `version` is bridged to: the next one, and the newest to itself.
constexpr unsigned NewerApiVersion(unsigned version) {
  return version < kNewestApiVersion ? version + 1 : kNewestApiVersion;
}

template <typename FactoryT, typename ScannerT, typename ScannerCallbackT, typename PacketT>
struct ApiTypes {
  using Factory = FactoryT;
  using Scanner = ScannerT;
  using ScannerCallback = ScannerCallbackT;
  using Packet = PacketT;
};

// Specialised for every version from kOldestApiVersion to kNewestApiVersion.
template <unsigned Version>
struct AssetDiscoveryApi;

template <>
struct AssetDiscoveryApi<1>
    : ApiTypes<asset_discovery::api1::IFactory, asset_discovery::api1::IScanner,
               asset_discovery::api1::IScannerCallback, asset_discovery::api1::Packet> {};
template <>
struct AssetDiscoveryApi<2>
    : ApiTypes<asset_discovery::api2::IFactory, asset_discovery::api2::IScanner,
               asset_discovery::api2::IScannerCallback, asset_discovery::api2::Packet> {};
template <>
struct AssetDiscoveryApi<3>
    : ApiTypes<asset_discovery::api3::IFactory, asset_discovery::api3::IScanner,
               asset_discovery::api3::IScannerCallback, asset_discovery::api3::Packet> {};
template <>
struct AssetDiscoveryApi<4>
    : ApiTypes<asset_discovery::api4::IFactory, asset_discovery::api4::IScanner,
               asset_discovery::api4::IScannerCallback, asset_discovery::api4::Packet> {};
template <>
struct AssetDiscoveryApi<5>
    : ApiTypes<asset_discovery::api5::IFactory, asset_discovery::api5::IScanner,
               asset_discovery::api5::IScannerCallback, asset_discovery::api5::Packet> {};
template <>
struct AssetDiscoveryApi<6>
    : ApiTypes<asset_discovery::api6::IFactory, asset_discovery::api6::IScanner,
               asset_discovery::api6::IScannerCallback, asset_discovery::api6::Packet> {};
template <>
struct AssetDiscoveryApi<7>
    : ApiTypes<asset_discovery::api7::IFactory, asset_discovery::api7::IScanner,
               asset_discovery::api7::IScannerCallback, asset_discovery::api7::Packet> {};
template <>
struct AssetDiscoveryApi<8>
    : ApiTypes<asset_discovery::api8::IFactory, asset_discovery::api8::IScanner,
               asset_discovery::api8::IScannerCallback, asset_discovery::api8::Packet> {};

namespace detail {

template <typename Interface, unsigned Version>
inline constexpr bool kIsInterfaceOf =
    std::same_as<Interface, typename AssetDiscoveryApi<Version>::Factory> ||
    std::same_as<Interface, typename AssetDiscoveryApi<Version>::Scanner> ||
    std::same_as<Interface, typename AssetDiscoveryApi<Version>::ScannerCallback>;

template <typename Interface, unsigned... Index>
constexpr unsigned FindApiVersion(std::integer_sequence<unsigned, Index...>) {
  unsigned version = 0;
  ((version = kIsInterfaceOf<Interface, Index + 1> ? Index + 1 : version), ...);
  return version;
}

}  // namespace detail

// The version of a factory, scanner or scanner callback interface; 0 for any other type.
template <typename Interface>
inline constexpr unsigned kApiVersionOf =
    detail::FindApiVersion<Interface>(std::make_integer_sequence<unsigned, kNewestApiVersion>{});

template <typename T>
concept ScannerInterface = kApiVersionOf<T>
!= 0 && std::same_as<T, typename AssetDiscoveryApi<kApiVersionOf<T>>::Scanner>;

template <typename T>
concept ScannerCallbackInterface = kApiVersionOf<T>
!= 0 && std::same_as<T, typename AssetDiscoveryApi<kApiVersionOf<T>>::ScannerCallback>;

static_assert(kApiVersionOf<asset_discovery::api1::IScannerCallback> == 1);
static_assert(kApiVersionOf<asset_discovery::api8::IFactory> == 8);
static_assert(kApiVersionOf<int> == 0);

}  // namespace industrial_pdk

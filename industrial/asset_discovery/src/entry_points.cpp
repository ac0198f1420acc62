// First, before any GSL header: GSL defines a macro named Expects.
#include "common/precondition.h"

#include "shared/pdk_context/asset_discovery_entry_points.h"

#include <boost/dll/alias.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>
#include <utility>

#include "adapters/asset_discovery_adapter_api1.h"
#include "adapters/asset_discovery_adapter_api2.h"
#include "adapters/asset_discovery_adapter_api3.h"
#include "adapters/asset_discovery_adapter_api4.h"
#include "adapters/asset_discovery_adapter_api5.h"
#include "adapters/asset_discovery_adapter_api6.h"
#include "adapters/asset_discovery_adapter_api7.h"
#include "adapters/asset_discovery_adapter_api8.h"
#include "adapters/handed_out_factories.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "factory/asset_discovery_factory.h"
#include "shared/pdk_context/adapters/api_versions.h"

namespace asset_discovery {
namespace {

using component_framework::IProfiler;
using component_framework::Result;
using industrial_pdk::AssetDiscoveryApi;
using industrial_pdk::kNewestApiVersion;

constexpr const char* kImpl3Name = "CreateAssetDiscoveryFactoryImpl3";
constexpr const char* kNoProductAttributes = "attributes: []\n";
constexpr ProductArea kDefaultProductArea = ProductArea::kPlexa;

template <unsigned Version>
using FactoryOf = typename AssetDiscoveryApi<Version>::Factory;

// The adapter that presents API `Version`: the API-8 one owns the engine's factory, every older
// one the adapter of the next newer version.
template <unsigned Version>
using AdapterOf = std::tuple_element_t<
    Version - 1,
    std::tuple<api1::AssetDiscoveryFactoryAdapter, api2::AssetDiscoveryFactoryAdapter,
               api3::AssetDiscoveryFactoryAdapter, api4::AssetDiscoveryFactoryAdapter,
               api5::AssetDiscoveryFactoryAdapter, api6::AssetDiscoveryFactoryAdapter,
               api7::AssetDiscoveryFactoryAdapter, api8::AssetDiscoveryFactoryAdapter>>;

// Like strtol in base 10, kept to the low 32 bits: 0 for a text without digits.
int32_t ParseApiVersion(const char* version) {
  return static_cast<int32_t>(std::strtol(version, nullptr, 10));
}

void TraceUnsupported(ITracer* tracer, const char* version) {
  TraceText(tracer, kTraceError, kImpl3Name, ": API version ", version, " is not supported");
}

// "operator(): creating API adapter 8 -> 8 -> 7 ... -> version".
void TraceAdapterChain(ITracer* tracer, unsigned version) {
  Trace trace(tracer, kTraceInfo);
  if (trace.IsEnabled()) {
    auto line = trace.Append();
    line << "operator()"
         << ": creating API adapter " << kNewestApiVersion;
    for (unsigned step = kNewestApiVersion; step >= version; --step) {
      line << " -> " << step;
    }
  }
}

// Deletes the adapter of API `Version` at `factory` through its own interface.
template <unsigned Version>
void DeleteAdapterOf(void* factory) {
  delete static_cast<FactoryOf<Version>*>(factory);
}

// Wraps `adapter` (of API `Version`) in older adapters down to `version` and hands the outermost
// one over, remembered for its deletion; null, with the chain destroyed, when no version from 1
// to `Version` is `version`.
template <unsigned Version>
void* ReleaseAdapterChain(std::unique_ptr<FactoryOf<Version>> adapter, int32_t version,
                          ITracer* tracer) {
  if (version == static_cast<int32_t>(Version)) {
    TraceAdapterChain(tracer, Version);
    RememberHandedOutFactory(adapter.get(), &DeleteAdapterOf<Version>);
    return static_cast<void*>(adapter.release());
  }
  if constexpr (Version > 1) {
    return ReleaseAdapterChain<Version - 1>(
        std::make_unique<AdapterOf<Version - 1>>(std::move(adapter)), version, tracer);
  } else {
    return nullptr;
  }
}

// The entry points' work. They call each other here, inside the library, so that another copy
// of the library loaded into the same process never answers for this one.
void* CreateImpl3(const char* version, ITracer* tracer, IProfiler* profiler,
                  const std::string& protocolStackTable, const std::string& productAttributes,
                  const std::string& rulesArchive, const std::string& settings, ProductArea area) {
  const char* versionText = version != nullptr ? version : "";
  TraceText(tracer, kTraceInfo, kImpl3Name, ": creating with API version ", versionText);
  const int32_t apiVersion = ParseApiVersion(versionText);
  if (apiVersion == 0) {
    TraceUnsupported(tracer, versionText);
    return nullptr;
  }
  ExpectsNotNull(tracer, __FILE__, __LINE__);
  ExpectsNotNull(profiler, __FILE__, __LINE__);

  std::unique_ptr<AssetDiscoveryFactory> factory = AssetDiscoveryFactory::Create(
      tracer, profiler, protocolStackTable, productAttributes, rulesArchive, settings,
      static_cast<uint32_t>(apiVersion), area);
  if (factory == nullptr) {
    return nullptr;
  }
  // A version above 8 or below 1 is refused only here, after the factory was built for it.
  void* adapter = ReleaseAdapterChain<kNewestApiVersion>(
      std::make_unique<AdapterOf<kNewestApiVersion>>(std::move(factory)), apiVersion, tracer);
  if (adapter == nullptr) {
    TraceUnsupported(tracer, versionText);
  }
  return adapter;
}

void* CreateImpl2(const char* version, ITracer* tracer, IProfiler* profiler,
                  const std::string& protocolStackTable, const std::string& productAttributes,
                  const std::string& rulesArchive, const std::string& settings) {
  TraceText(tracer, kTraceInfo, "CreateAssetDiscoveryFactoryImpl2: retransmit to Impl3");
  return CreateImpl3(version, tracer, profiler, protocolStackTable, productAttributes, rulesArchive,
                     settings, kDefaultProductArea);
}

void* CreateImpl(const char* version, ITracer* tracer, IProfiler* profiler,
                 const std::string& protocolStackTable, const std::string& rulesArchive,
                 const std::string& settings) {
  TraceText(tracer, kTraceInfo, "CreateAssetDiscoveryFactoryImpl: retransmit to Impl2");
  return CreateImpl2(version, tracer, profiler, protocolStackTable, kNoProductAttributes,
                     rulesArchive, settings);
}

void DeleteFactory(void* factory) {
  if (factory == nullptr || DeleteHandedOutFactory(factory)) {
    return;
  }
  // Not one of ours, or given back already: it goes through the API-1 destructor pair all the
  // same, so a factory given back twice is freed twice.
  delete static_cast<api1::IFactory*>(factory);
}

// What both unversioned entries do once they have traced: an API-1 factory, always.
Result CreateFactory30(const char* /*version*/, gsl::not_null<ITracer*> tracer,
                       gsl::not_null<IProfiler*> profiler, const std::string& protocolStackTable,
                       const std::string& rulesArchive, const std::string& settings,
                       std::shared_ptr<IFactory>& out) {
  void* factory =
      CreateImpl("1", tracer.get(), profiler.get(), protocolStackTable, rulesArchive, settings);
  // Deleted as DeleteAssetDiscoveryFactoryImpl does, which also forgets the address.
  out = std::shared_ptr<IFactory>(static_cast<IFactory*>(factory),
                                  [](IFactory* handedOut) { DeleteFactory(handedOut); });
  return Result(0);
}

Result CreateFactoryThroughAlias(const char* version, gsl::not_null<ITracer*> tracer,
                                 gsl::not_null<IProfiler*> profiler,
                                 const std::string& protocolStackTable,
                                 const std::string& rulesArchive, const std::string& settings,
                                 std::shared_ptr<IFactory>& out) {
  // The first letter is a Cyrillic capital Es: hosts match the line as it has always been.
  TraceText(tracer.get(), kTraceInfo,
            "\u0421reating AssetDiscoveryFactory via the Boost.DLL alias, version ", version);
  return CreateFactory30(version, tracer, profiler, protocolStackTable, rulesArchive, settings,
                         out);
}

}  // namespace

Result CreateFactory(const char* version, gsl::not_null<ITracer*> tracer,
                     gsl::not_null<IProfiler*> profiler, const std::string& protocolStackTable,
                     const std::string& rulesArchive, const std::string& settings,
                     std::shared_ptr<IFactory>& out) {
  // The first letter is a Cyrillic capital Es, as above.
  TraceText(tracer.get(), kTraceInfo,
            "\u0421reating AssetDiscoveryFactory via the mangled API, version ", version);
  return CreateFactory30(version, tracer, profiler, protocolStackTable, rulesArchive, settings,
                         out);
}

}  // namespace asset_discovery

BOOST_DLL_ALIAS(asset_discovery::CreateFactoryThroughAlias, CreateFactory)

extern "C" {

void* CreateAssetDiscoveryFactoryImpl3(const char* version, component_framework::ITracer* tracer,
                                       component_framework::IProfiler* profiler,
                                       const std::string& protocolStackTable,
                                       const std::string& productAttributes,
                                       const std::string& rulesArchive, const std::string& settings,
                                       industrial_pdk::api8::ProductArea area) {
  return asset_discovery::CreateImpl3(version, tracer, profiler, protocolStackTable,
                                      productAttributes, rulesArchive, settings, area);
}

void* CreateAssetDiscoveryFactoryImpl2(const char* version, component_framework::ITracer* tracer,
                                       component_framework::IProfiler* profiler,
                                       const std::string& protocolStackTable,
                                       const std::string& productAttributes,
                                       const std::string& rulesArchive,
                                       const std::string& settings) {
  return asset_discovery::CreateImpl2(version, tracer, profiler, protocolStackTable,
                                      productAttributes, rulesArchive, settings);
}

void* CreateAssetDiscoveryFactoryImpl(const char* version, component_framework::ITracer* tracer,
                                      component_framework::IProfiler* profiler,
                                      const std::string& protocolStackTable,
                                      const std::string& rulesArchive,
                                      const std::string& settings) {
  return asset_discovery::CreateImpl(version, tracer, profiler, protocolStackTable, rulesArchive,
                                     settings);
}

void DeleteAssetDiscoveryFactoryImpl(void* factory) {
  asset_discovery::DeleteFactory(factory);
}

}  // extern "C"

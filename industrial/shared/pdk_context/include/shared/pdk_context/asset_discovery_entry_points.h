#pragma once

#include <cf/core/profiler.h>
#include <cf/core/tracer.h>

#include <gsl/pointers>
#include <memory>
#include <string>

#include "shared/pdk_context/adapters/api1/asset_discovery_api.h"
#include "shared/pdk_context/product_area.h"

// The functions the asset-discovery plug-in library exports. A host either links the library or
// loads it and looks the functions up by name (dlsym) with the function types below.
//
// The creating entries take the API version the host speaks as decimal text ("1" to "8") and
// return that version's IFactory (asset_discovery::apiN::IFactory*) as void*, or null. Tracer and
// profiler are not owned and must outlive the factory and every scanner made from it; a null one
// throws a std::logic_error to the caller. The host gives the factory back, after destroying its
// scanners, through DeleteAssetDiscoveryFactoryImpl.

#define ASSET_DISCOVERY_EXPORT __attribute__((visibility("default")))

namespace asset_discovery {

// The factory of the unversioned entry CreateFactory: the API-1 factory.
using IFactory = api1::IFactory;

}  // namespace asset_discovery

extern "C" {

using CreateAssetDiscoveryFactoryImpl3Function =
    void*(const char* version, component_framework::ITracer* tracer,
          component_framework::IProfiler* profiler, const std::string& protocolStackTable,
          const std::string& productAttributes, const std::string& rulesArchive,
          const std::string& settings, industrial_pdk::api8::ProductArea area);

// Product area 1.
using CreateAssetDiscoveryFactoryImpl2Function = void*(const char* version,
                                                       component_framework::ITracer* tracer,
                                                       component_framework::IProfiler* profiler,
                                                       const std::string& protocolStackTable,
                                                       const std::string& productAttributes,
                                                       const std::string& rulesArchive,
                                                       const std::string& settings);

// Product area 1 and no product attributes.
using CreateAssetDiscoveryFactoryImplFunction = void*(const char* version,
                                                      component_framework::ITracer* tracer,
                                                      component_framework::IProfiler* profiler,
                                                      const std::string& protocolStackTable,
                                                      const std::string& rulesArchive,
                                                      const std::string& settings);

// `factory`: exactly a pointer one of the creating entries returned, once; null is ignored. Any
// other pointer, one given back already included, is deleted through the API-1 destructor pair.
using DeleteAssetDiscoveryFactoryImplFunction = void(void* factory);

ASSET_DISCOVERY_EXPORT CreateAssetDiscoveryFactoryImpl3Function CreateAssetDiscoveryFactoryImpl3;
ASSET_DISCOVERY_EXPORT CreateAssetDiscoveryFactoryImpl2Function CreateAssetDiscoveryFactoryImpl2;
ASSET_DISCOVERY_EXPORT CreateAssetDiscoveryFactoryImplFunction CreateAssetDiscoveryFactoryImpl;
ASSET_DISCOVERY_EXPORT DeleteAssetDiscoveryFactoryImplFunction DeleteAssetDiscoveryFactoryImpl;

}  // extern "C"

namespace asset_discovery {

// Always creates an API-1 factory, whatever `version` says, and stores it in `out` (empty when
// creation failed); the result code is always 0. `out` deletes the factory, so it must be released
// before the library is unloaded.
ASSET_DISCOVERY_EXPORT component_framework::Result CreateFactory(
    const char* version, gsl::not_null<component_framework::ITracer*> tracer,
    gsl::not_null<component_framework::IProfiler*> profiler, const std::string& protocolStackTable,
    const std::string& rulesArchive, const std::string& settings, std::shared_ptr<IFactory>& out);

using CreateFactoryFunction = decltype(CreateFactory);

// The library also exports the unmangled pointer object "CreateFactory" (in its section
// "boostdll", where Boost.DLL finds aliases), which holds the address of a function of type
// CreateFactoryFunction:
//   auto* alias = static_cast<const void* const*>(dlsym(library, kCreateFactoryAliasName));
//   auto* create = reinterpret_cast<CreateFactoryFunction*>(*alias);
inline constexpr const char* kCreateFactoryAliasName = "CreateFactory";

}  // namespace asset_discovery

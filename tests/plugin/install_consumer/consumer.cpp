#include <shared/pdk_context/asset_discovery_entry_points.h>

#include <cstdio>
#include <string>

// Calls the linked entry points where no host service is needed: a refused version.
int main() {
  const std::string empty;
  void* factory = CreateAssetDiscoveryFactoryImpl3("0", nullptr, nullptr, empty, empty, empty,
                                                   empty, industrial_pdk::api8::ProductArea::kAny);
  DeleteAssetDiscoveryFactoryImpl(factory);
  std::printf("%s\n", PLUGIN_FILE);
  return factory == nullptr ? 0 : 1;
}

// Feeds arbitrary bytes to factory creation as the rules archive, with valid tables and settings.
// A damaged archive must end in a traced error or a partly loaded factory, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace asset_discovery::fuzz;
  FactoryTexts texts;
  texts.rulesArchive.assign(reinterpret_cast<const char*>(data), size);
  if (const auto factory = CreateFactory(texts)) {
    Touch(factory->GetProtocolStackFeatures());
  }
  return 0;
}

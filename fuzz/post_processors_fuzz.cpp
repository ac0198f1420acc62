// Feeds arbitrary bytes to every post-processor: the first byte picks the function, the rest is
// the captured text. A post-processor must neither crash nor read outside the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "postprocess/post_processor.h"

namespace {

// The table's names come in a fixed order, so the first byte of a corpus file keeps naming the
// same function.
std::vector<asset_discovery::PostProcessor> LookUpAll() {
  std::vector<asset_discovery::PostProcessor> processors;
  const asset_discovery::PostProcessorMap& table = asset_discovery::PostProcessorTable();
  for (const std::string_view name : asset_discovery::PostProcessorNames()) {
    const auto entry = table.find(name);
    if (entry == table.end()) {
      std::abort();
    }
    processors.push_back(entry->second);
  }
  return processors;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto processors = LookUpAll();
  if (size == 0) {
    return 0;
  }
  // An exact-size copy, so that ASan sees any read past the end.
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  processors[data[0] % processors.size()](text);
  return 0;
}

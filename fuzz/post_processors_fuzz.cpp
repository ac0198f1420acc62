// Feeds arbitrary bytes to every post-processor: the first byte picks the function, the rest is
// the captured text. A post-processor must neither crash nor read outside the text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "postprocess/post_processor.h"

namespace {

// Fixed order, so that the first byte of a corpus file keeps naming the same function.
constexpr std::array<std::string_view, 13> kNames{"convert_to_hex",
                                                  "convert_to_printable",
                                                  "convert_smb_name",
                                                  "convert_from_str_with_len",
                                                  "format_siemens_version",
                                                  "delete_no_printable",
                                                  "hostname_from_ntlm_ssp",
                                                  "format_modicon_version",
                                                  "format_printable_version",
                                                  "format_rockwell_version",
                                                  "convert_utf16_ascii_to_utf8",
                                                  "format_binary_ver_to_text",
                                                  "domain_and_username_from_ntlm_ssp"};

std::array<asset_discovery::PostProcessor, kNames.size()> LookUpAll() {
  std::array<asset_discovery::PostProcessor, kNames.size()> processors;
  const asset_discovery::PostProcessorMap& table = asset_discovery::PostProcessorTable();
  for (std::size_t i = 0; i < kNames.size(); ++i) {
    const auto entry = table.find(kNames[i]);
    if (entry == table.end()) {
      std::abort();
    }
    processors[i] = entry->second;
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

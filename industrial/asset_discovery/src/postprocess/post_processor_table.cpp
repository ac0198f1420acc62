#include "postprocess/post_processor.h"

#include <array>
#include <cstddef>
#include <string_view>

#include "postprocess/post_process_functions.h"

namespace asset_discovery {

namespace {

struct NamedFunction {
  std::string_view name;
  PostProcessFunction function;
};

// In the order PostProcessorNames() gives out.
constexpr auto kFunctions = std::to_array<NamedFunction>({
    {"convert_to_hex", convert_to_hex},
    {"convert_to_printable", convert_to_printable},
    {"convert_smb_name", convert_smb_name},
    {"convert_from_str_with_len", convert_from_str_with_len},
    {"format_siemens_version", format_siemens_version},
    {"delete_no_printable", delete_no_printable},
    {"hostname_from_ntlm_ssp", hostname_from_ntlm_ssp},
    {"format_modicon_version", format_modicon_version},
    {"format_printable_version", format_printable_version},
    {"format_rockwell_version", format_rockwell_version},
    {"convert_utf16_ascii_to_utf8", convert_utf16_ascii_to_utf8},
    {"format_binary_ver_to_text", format_binary_ver_to_text},
    {"domain_and_username_from_ntlm_ssp", domain_and_username_from_ntlm_ssp},
});

constexpr std::array<std::string_view, kFunctions.size()> kNames = [] {
  std::array<std::string_view, kFunctions.size()> names;
  for (std::size_t i = 0; i < kFunctions.size(); ++i) {
    names[i] = kFunctions[i].name;
  }
  return names;
}();

}  // namespace

const PostProcessorMap& PostProcessorTable() {
  static const PostProcessorMap table = [] {
    PostProcessorMap functions;
    for (const auto& [name, function] : kFunctions) {
      functions.emplace(name, function);
    }
    return functions;
  }();
  return table;
}

std::span<const std::string_view> PostProcessorNames() noexcept {
  return kNames;
}

}  // namespace asset_discovery

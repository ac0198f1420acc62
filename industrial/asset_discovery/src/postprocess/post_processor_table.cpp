#include "postprocess/post_processor.h"

#include "postprocess/post_process_functions.h"

namespace asset_discovery {

const PostProcessorMap& PostProcessorTable() {
  static const PostProcessorMap table{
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
  };
  return table;
}

}  // namespace asset_discovery

#pragma once

#include <string>

// The post-processing functions the table names. Each rewrites the text in place, never throws
// for any bytes and either leaves an unsuitable text unchanged or clears it.
namespace asset_discovery {

// Text filters.
void convert_to_hex(std::string& text);
void convert_to_printable(std::string& text);
void delete_no_printable(std::string& text);
void convert_smb_name(std::string& text);
void convert_from_str_with_len(std::string& text);
void convert_utf16_ascii_to_utf8(std::string& text);

// Version formatters.
void format_siemens_version(std::string& text);
void format_rockwell_version(std::string& text);
void format_modicon_version(std::string& text);
void format_printable_version(std::string& text);
void format_binary_ver_to_text(std::string& text);

// NTLMSSP message readers.
void hostname_from_ntlm_ssp(std::string& text);
void domain_and_username_from_ntlm_ssp(std::string& text);

}  // namespace asset_discovery

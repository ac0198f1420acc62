#pragma once

#include <string_view>

namespace asset_discovery::fuzz {

// The rule file of the packets target: asset rules over every protocol class (pattern rules
// with groups, post-processors and param_loc, port-only rules, EtherType, IP protocol and LLC
// header conditions, a protocol rule, patterns that Boost.Regex backtracks on), fingerprint rules
// of the three flag combinations that are scanned, and vendor rules of several prefix lengths.
// Every rule loads.
std::string_view ScannerRuleFile();

}  // namespace asset_discovery::fuzz

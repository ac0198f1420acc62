#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace asset_discovery::bench {

// Vendor rules made from the IEEE registry's assignment lists (MA-L, MA-M and MA-S, in the CSV
// form Debian's ieee-data ships): one rule per organisation, listing all its prefixes.
struct VendorRuleTexts {
  std::vector<std::string> rules;  // one vendor_rule YAML document each
  std::size_t prefixes = 0;
  std::vector<std::filesystem::path> filesRead;  // empty when the registry is absent
};

// Reads oui.csv, mam.csv and oui36.csv from `directory`, skipping the files that are missing;
// the rules get the ids from `firstId` on, in the order of the organisation names.
VendorRuleTexts IeeeVendorRules(const std::filesystem::path& directory, uint32_t firstId);

}  // namespace asset_discovery::bench

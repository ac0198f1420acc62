#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "rule_yaml.h"

// The rule set the scan benchmarks run: a few hundred asset, protocol and port-only rules over
// every protocol class, a few hundred fingerprint rules and, where the IEEE registry is
// installed, one vendor rule per registered organisation.
namespace asset_discovery::bench {

// Where Debian's ieee-data puts the registry.
inline const std::filesystem::path kIeeeDataDirectory = "/usr/share/ieee-data";

// The texts a factory is created from, and what they hold.
struct RuleSet {
  std::string protocolStackTable;
  std::string productAttributes;
  std::string archive;         // the ZIP bytes
  std::size_t assetRules = 0;  // pattern rules, protocol rules among them
  std::size_t protocolRules = 0;
  std::size_t portOnlyRules = 0;
  std::size_t fingerprintRules = 0;
  std::size_t vendorRules = 0;
  std::size_t vendorPrefixes = 0;
  std::vector<std::filesystem::path> vendorFiles;  // the registry files read; none: no vendors
};

// Which kinds of rules a set holds besides the asset, protocol and port-only rules, so that the
// cost of each matcher can be told apart.
struct RuleKinds {
  bool fingerprints = true;
  bool vendors = true;
};

// `extraRules`: the rule documents of one more file, added to the set as they are.
RuleSet GenerateRuleSet(RuleKinds kinds = {},
                        const std::filesystem::path& ieeeDirectory = kIeeeDataDirectory,
                        const std::string& extraRules = "");

// A set of the asset rules `rules` alone, with the ids they hold, and the protocol stack table of
// the generated set; protocol rules among `rules` may name only its keys.
RuleSet AssetRuleSet(const std::vector<AssetRuleSpec>& rules);

}  // namespace asset_discovery::bench

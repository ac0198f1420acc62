#pragma once

#include <cstddef>
#include <filesystem>
#include <istream>
#include <map>
#include <string>
#include <vector>

#include "rule_yaml.h"

// Asset rules made from the match and softmatch lines of nmap's service-probe file: patterns of
// many authors, for measuring what the engine's pattern search costs under thousands of them.
namespace asset_discovery::bench {

// Where Debian's nmap-common puts the file.
inline const std::filesystem::path kNmapServiceProbes = "/usr/share/nmap/nmap-service-probes";

enum class PrefilterChoice {
  kPatternWhereHyperscanCompilesIt,  // else the pattern's longest required literal
  kLiteral,
};

struct ProbeRules {
  std::vector<AssetRuleSpec> rules;  // ids from 1 up
  std::size_t linesRead = 0;
  std::size_t matchLines = 0;         // match and softmatch lines
  std::size_t patternPrefilters = 0;  // rules whose prefilter is their pattern, not a literal
  std::map<std::string, std::size_t> skippedLines;  // by reason
};

// One rule per match line that both Boost.Regex and Hyperscan take as the engine gives them, so
// that a factory loads every rule: the line's pattern anchored at the payload's start and read
// with the line's flags, reporting each capture group as the software version, and the product
// as the software model when it is a fixed text.
ProbeRules ConvertServiceProbes(std::istream& probes, PrefilterChoice choice);

}  // namespace asset_discovery::bench

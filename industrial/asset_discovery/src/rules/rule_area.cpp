/*
 * Maps the area words of a rule to a set of product areas and decides from such a set whether the
 * running product gets the rule. Parsing works on a local set and hands it over only once every
 * check has passed.
 */
#include "rules/rule_area.h"

#include <stdexcept>

#include "rules/keyword_tables.h"

namespace asset_discovery {

const std::map<std::string, ProductArea, std::less<>>& RuleAreaTable() {
  static const std::map<std::string, ProductArea, std::less<>> table{
      {"all", ProductArea::kAll},
      {"plexa", ProductArea::kPlexa},
      {"brask", ProductArea::kBrask},
  };
  return table;
}

bool ParseRuleArea(std::span<const std::string> words, RuleAreaSet& areas) {
  if (words.empty()) {
    return false;
  }
  RuleAreaSet parsed;
  for (const std::string& word : words) {
    const auto area = FindKeyword(RuleAreaTable(), word);
    // insert reports false for an area already present, so a repeated word fails just as an
    // unknown one does.
    if (!area || !parsed.insert(*area).second) {
      return false;
    }
  }
  // "all" stands alone.
  if (parsed.contains(ProductArea::kAll) && parsed.size() > 1) {
    return false;
  }
  areas.swap(parsed);
  return true;
}

bool IsRuleAreaAllowed(ProductArea current, const RuleAreaSet& areas) {
  if (areas.contains(ProductArea::kAll)) {
    return true;
  }
  switch (current) {
    case ProductArea::kAny:
      // A running kAny takes the rule whatever its set holds.
      return true;
    case ProductArea::kBrask:
    case ProductArea::kPlexa:
      return areas.contains(current);
    default:
      throw std::invalid_argument("Unknown industrial_pdk::ProductArea value");
  }
}

}  // namespace asset_discovery

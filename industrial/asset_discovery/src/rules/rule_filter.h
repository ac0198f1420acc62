#pragma once

#include <cstdint>

#include "rules/rule_area.h"

namespace asset_discovery {

// What a factory loads: the running product area and the API version that chooses the rules.
// Set once by the factory; its databases test every rule against it through a plain pointer.
struct RuleFilter {
  RuleFilter(uint32_t ruleApiVersion, ProductArea runningArea)
      : area(runningArea), apiVersion(ruleApiVersion) {}

  // Whether a rule serving API versions apiFrom to apiTo (inclusive; 0 leaves that side open) for
  // `areas` is loaded. Throws std::invalid_argument as IsRuleAreaAllowed does, and only when the
  // version range admits the rule.
  bool Accepts(uint32_t apiFrom, uint32_t apiTo, const RuleAreaSet& areas) const;

  ProductArea area;
  uint32_t apiVersion;
};

}  // namespace asset_discovery

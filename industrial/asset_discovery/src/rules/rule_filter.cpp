/*
 * Tests the API version bounds first and asks for the area only when both admit the rule.
 */
#include "rules/rule_filter.h"

namespace asset_discovery {

bool RuleFilter::Accepts(uint32_t apiFrom, uint32_t apiTo, const RuleAreaSet& areas) const {
  if (apiFrom != 0 && apiVersion < apiFrom) {
    return false;
  }
  if (apiTo != 0 && apiVersion > apiTo) {
    return false;
  }
  return IsRuleAreaAllowed(area, areas);
}

}  // namespace asset_discovery

#pragma once

#include <boost/container/flat_set.hpp>
#include <functional>
#include <map>
#include <span>
#include <string>

#include "shared/pdk_context/product_area.h"

namespace asset_discovery {

using ProductArea = industrial_pdk::api8::ProductArea;

// The product areas a rule is meant for; a new rule's set is {kAll}.
using RuleAreaSet = boost::container::flat_set<ProductArea>;

// The "area" words of the rule files: "all", "plexa" and "brask". Exact matches only.
const std::map<std::string, ProductArea, std::less<>>& RuleAreaTable();

// Reads a rule's "area" list. Accepts one "all", or "plexa" and/or "brask" each at most once.
// On success replaces `areas` whole and returns true; otherwise returns false and leaves `areas`
// as it was.
bool ParseRuleArea(std::span<const std::string> words, RuleAreaSet& areas);

// Whether a rule with `areas` is meant for the running product `current`. A rule for all products
// passes whatever `current` is; otherwise a `current` other than kPlexa, kBrask and kAny throws
// std::invalid_argument.
bool IsRuleAreaAllowed(ProductArea current, const RuleAreaSet& areas);

}  // namespace asset_discovery

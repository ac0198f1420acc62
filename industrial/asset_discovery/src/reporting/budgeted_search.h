#pragma once

#include <boost/regex.hpp>

#include "reporting/pattern_budget.h"
#include "rules/attribute_regex.h"

namespace asset_discovery {

// boost::regex_search(first, last, match, pattern, flags, base), with the states Boost.Regex
// visits drawn on `budget`: the count its own complexity limit is set in, so that a search stops
// once the frame's budget is spent, like one that reaches Boost's own limit. A search of a
// frame whose budget is spent, one that Boost stops at the budget's bound and one that completes
// with more states than were left throw PatternBudgetSpent; Boost's own errors pass as they are.
bool BudgetedSearch(const char* first, const char* last, boost::cmatch& match,
                    const AttributeRegex& pattern, boost::match_flag_type flags, const char* base,
                    PatternBudget& budget);

}  // namespace asset_discovery

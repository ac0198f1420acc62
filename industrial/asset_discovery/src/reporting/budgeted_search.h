#pragma once

#include <boost/regex.hpp>

#include "reporting/budgeted_iterator.h"
#include "reporting/pattern_budget.h"
#include "rules/attribute_regex.h"

namespace asset_discovery {

// A match of an attribute pattern in a payload. Its positions draw on the budget of the search
// that found them: read them through base() alone, which is free.
using BudgetedMatch = boost::match_results<BudgetedIterator>;

// boost::regex_search(first, last, match, pattern, flags, base) with every step of the search
// drawn on `budget`. A search of a frame whose budget is spent, and one that runs out of it, throw
// PatternBudgetSpent; Boost's own errors pass as they are. Whatever ends it, a search keeps
// what it took from the budget.
bool BudgetedSearch(const char* first, const char* last, BudgetedMatch& match,
                    const AttributeRegex& pattern, boost::match_flag_type flags, const char* base,
                    PatternBudget& budget);

}  // namespace asset_discovery

#include "reporting/budgeted_search.h"

namespace asset_discovery {

bool BudgetedSearch(const char* first, const char* last, BudgetedMatch& match,
                    const AttributeRegex& pattern, boost::match_flag_type flags, const char* base,
                    PatternBudget& budget) {
  budget.CheckNotSpent();
  // Boost sizes the match to the pattern's groups first, and how many positions that copies
  // depends on the size the match had. Sized here, free of charge, every search of a pattern takes
  // the same steps whatever was searched before it.
  match.set_size(pattern.mark_count() + 1, BudgetedIterator(first, nullptr),
                 BudgetedIterator(last, nullptr));
  return boost::regex_search(BudgetedIterator(first, &budget), BudgetedIterator(last, &budget),
                             match, pattern, flags, BudgetedIterator(base, &budget));
}

}  // namespace asset_discovery

#include "reporting/budgeted_search.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace asset_discovery {

namespace {

// The matcher boost::regex_search runs for the engine's patterns over payload characters.
using Matcher = boost::re_detail_500::perl_matcher<const char*, boost::cmatch::allocator_type,
                                                   AttributeRegex::traits_type>;

// Boost keeps the matcher's count of visited states and its limit private. An explicit
// instantiation may name private members, so this one hands out pointers to the two through a
// friend function, found by its tag.
template <typename Tag, typename Tag::Member member>
struct MemberPointer {
  friend typename Tag::Member PointerTo(Tag) { return member; }
};

struct StateCount {
  using Member = std::ptrdiff_t Matcher::*;
  friend Member PointerTo(StateCount);
};
struct MaxStateCount {
  using Member = std::ptrdiff_t Matcher::*;
  friend Member PointerTo(MaxStateCount);
};

template struct MemberPointer<StateCount, &Matcher::state_count>;
template struct MemberPointer<MaxStateCount, &Matcher::max_state_count>;

bool IsComplexityError(const boost::regex_error& error) {
  return error.code() == boost::regex_constants::error_complexity;
}

}  // namespace

bool BudgetedSearch(const char* first, const char* last, boost::cmatch& match,
                    const AttributeRegex& pattern, boost::match_flag_type flags, const char* base,
                    PatternBudget& budget) {
  budget.CheckNotSpent();
  if (pattern.flags() & boost::regex_constants::failbit) {
    return false;
  }
  Matcher matcher(first, last, match, pattern, flags, base);
  // Boost checks its limit as states fail, so a search is stopped only past the states left.
  std::ptrdiff_t& limit = matcher.*PointerTo(MaxStateCount{});
  const uint64_t left = budget.Remaining();
  const bool budgetBinds = left < static_cast<uint64_t>(limit);
  if (budgetBinds) {
    limit = static_cast<std::ptrdiff_t>(left);
  }
  bool found = false;
  try {
    found = matcher.find();
  } catch (const boost::regex_error& error) {
    if (budgetBinds && IsComplexityError(error)) {
      budget.Exhaust();
    }
    throw;
  }
  budget.Take(static_cast<uint64_t>(matcher.*PointerTo(StateCount{})));
  return found;
}

}  // namespace asset_discovery

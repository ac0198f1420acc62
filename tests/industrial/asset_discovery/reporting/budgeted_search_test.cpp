#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "reporting/budgeted_search.h"
#include "reporting/pattern_budget.h"
#include "rules/asset_attribute.h"

namespace asset_discovery::test {
namespace {

constexpr PatternBudgetLimits kUnbounded{0, std::numeric_limits<uint64_t>::max()};

struct SearchCase {
  std::string what;
  std::string pattern;
  std::string text;
};

bool Search(const AttributePattern& pattern, const std::string& text, boost::cmatch& match,
            PatternBudget& budget) {
  const char* begin = text.data();
  return BudgetedSearch(begin, begin + text.size(), match, *pattern, boost::match_default, begin,
                        budget);
}

// The states a search visits, with no budget in the way.
uint64_t StatesOf(const AttributePattern& pattern, const std::string& text) {
  PatternBudget budget(kUnbounded);
  boost::cmatch match;
  Search(pattern, text, match, budget);
  return budget.Used();
}

// A budget of exactly the states a search needs lets it find what Boost finds; one state less
// stops it, and every search after it until the budget is refilled.
TEST(BudgetedSearchTest, ASearchRunsWithinItsStatesAndStopsOneStateShort) {
  const std::vector<SearchCase> cases = {
      {"greedy groups that backtrack", "name=(.*),(.*),(.*);",
       "name=" + std::string(200, ',') + ";"},
      {"no match after backtracking", "name=(.*),(.*),(.*);", "name=" + std::string(60, ',')},
      {"a match late in the text", R"(\r\nHost: ([a-z0-9.-]+))",
       std::string(300, 'x') + "\r\nHost: plc.example\r\n"},
  };
  const AttributePattern trivial = AttributePattern::Compile("(x)");
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    const AttributePattern pattern = AttributePattern::Compile(c.pattern);
    const uint64_t states = StatesOf(pattern, c.text);
    ASSERT_GT(states, 1u);

    boost::cmatch expected;
    const bool found = boost::regex_search(c.text.data(), c.text.data() + c.text.size(), expected,
                                           *pattern, boost::match_default);
    PatternBudget exact({0, states});
    boost::cmatch match;
    ASSERT_EQ(Search(pattern, c.text, match, exact), found);
    EXPECT_EQ(exact.Used(), states);
    if (found) {
      EXPECT_EQ(match.str(), expected.str());
    }

    PatternBudget short_({0, states - 1});
    EXPECT_THROW(Search(pattern, c.text, match, short_), PatternBudgetSpent);
    EXPECT_THROW(Search(trivial, "x", match, short_), PatternBudgetSpent);
    short_.Refill(0);
    EXPECT_TRUE(Search(trivial, "x", match, short_));
  }
}

// Boost's own limit stays a second bound: with room in the budget its error passes unchanged.
TEST(BudgetedSearchTest, BoostsOwnLimitStillHolds) {
  const AttributePattern pattern = AttributePattern::Compile(R"((\w+\s?)+;)");
  const std::string text(68, 'a');
  PatternBudget budget(kUnbounded);
  boost::cmatch match;
  try {
    Search(pattern, text, match, budget);
    ADD_FAILURE() << "the search completed";
  } catch (const PatternBudgetSpent&) {
    ADD_FAILURE() << "the budget stopped the search";
  } catch (const boost::regex_error& error) {
    EXPECT_EQ(error.code(), boost::regex_constants::error_complexity);
  }
}

// The budget of a frame grows with its payload and says how large it was when spent.
TEST(BudgetedSearchTest, TheBudgetGrowsWithThePayloadAndNamesItsSize) {
  PatternBudget budget({8, 100});
  budget.Refill(10);
  EXPECT_EQ(budget.Remaining(), 180u);
  budget.Take(180);
  try {
    budget.Take(1);
    ADD_FAILURE() << "nothing thrown";
  } catch (const PatternBudgetSpent& spent) {
    EXPECT_STREQ(spent.what(), "The frame's pattern budget of 180 steps is spent.");
  }
  EXPECT_THROW(budget.CheckNotSpent(), PatternBudgetSpent);
  budget.Refill(0);
  EXPECT_EQ(budget.Remaining(), 100u);
  EXPECT_NO_THROW(budget.CheckNotSpent());
}

}  // namespace
}  // namespace asset_discovery::test

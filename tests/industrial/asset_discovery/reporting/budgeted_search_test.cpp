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

bool Search(const AttributePattern& pattern, const std::string& text, BudgetedMatch& match,
            PatternBudget& budget) {
  const char* begin = text.data();
  return BudgetedSearch(begin, begin + text.size(), match, *pattern, boost::match_default, begin,
                        budget);
}

// The steps a search takes, with no budget in the way.
uint64_t StepsOf(const AttributePattern& pattern, const std::string& text) {
  PatternBudget budget(kUnbounded);
  BudgetedMatch match;
  Search(pattern, text, match, budget);
  return budget.Used();
}

std::string MatchedText(const BudgetedMatch& match) {
  return {match[0].first.base(), match[0].second.base()};
}

struct SearchCase {
  std::string what;
  std::string pattern;
  std::string text;
};

// A budget of exactly the steps a search takes lets it find what Boost finds; one step less
// stops it, and every search after it until the budget is refilled.
TEST(BudgetedSearchTest, ASearchRunsWithinItsStepsAndStopsOneStepShort) {
  const std::vector<SearchCase> cases = {
      {"greedy groups that backtrack", "name=(.*),(.*),(.*);",
       "name=" + std::string(200, ',') + ";"},
      {"no match after backtracking", "name=(.*),(.*),(.*);", "name=" + std::string(60, ',')},
      {"a match late in the text", R"(\r\nHost: ([a-z0-9.-]+))",
       std::string(300, 'x') + "\r\nHost: plc.example\r\n"},
      {"a possessive repeat", "[a-z]([a-z]*+)!", std::string(40, 'a') + "!"},
      {"a lookbehind", "(?<=[0-9]{3})x", std::string(40, '1') + "x"},
  };
  const AttributePattern trivial = AttributePattern::Compile("(x)");
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    const AttributePattern pattern = AttributePattern::Compile(c.pattern);
    const uint64_t steps = StepsOf(pattern, c.text);
    ASSERT_GT(steps, 1u);

    boost::cmatch expected;
    const bool found = boost::regex_search(c.text.data(), c.text.data() + c.text.size(), expected,
                                           *pattern, boost::match_default);
    PatternBudget exact({0, steps});
    BudgetedMatch match;
    ASSERT_EQ(Search(pattern, c.text, match, exact), found);
    EXPECT_EQ(exact.Used(), steps);
    if (found) {
      EXPECT_EQ(MatchedText(match), expected.str());
    }

    PatternBudget short_({0, steps - 1});
    EXPECT_THROW(Search(pattern, c.text, match, short_), PatternBudgetSpent);
    EXPECT_EQ(short_.Remaining(), 0u);
    EXPECT_THROW(Search(trivial, "x", match, short_), PatternBudgetSpent);
    short_.Refill(0);
    EXPECT_TRUE(Search(trivial, "x", match, short_));
  }
}

// The same search takes the same steps whatever the match held before, so that a frame costs
// the same whichever searches came before it.
TEST(BudgetedSearchTest, StepsDoNotDependOnWhatTheMatchHeldBefore) {
  const AttributePattern pattern = AttributePattern::Compile("name=(.*),(.*),(.*);");
  const std::string text = "name=" + std::string(50, ',') + ";";
  const uint64_t fresh = StepsOf(pattern, text);
  for (const char* before : {"(x)", "(x)(x)(x)(x)(x)(x)(x)", "x"}) {
    SCOPED_TRACE(before);
    BudgetedMatch match;
    PatternBudget budget(kUnbounded);
    Search(AttributePattern::Compile(before), "xxxxxxx", match, budget);
    PatternBudget after(kUnbounded);
    Search(pattern, text, match, after);
    EXPECT_EQ(after.Used(), fresh);
  }
}

// Work that Boost does within one state of its machine (a repeat scanning a run that no
// backtracking gives back, a lookaround, a backreference) is counted all the same: a search that
// takes work quadratic in its text takes steps quadratic in it, so that a budget linear in the
// text bounds it.
TEST(BudgetedSearchTest, StepsGrowAsTheWorkOfEveryConstruct) {
  const std::vector<SearchCase> cases = {
      {"possessive repeat", "[a-z]([a-z]*+)!", "a"},
      {"atomic group", "[a-z]((?>[a-z]*))!", "a"},
      {"lookahead", "[a-z](?=[a-z]*!)", "a"},
      {"backreference", R"((a+)\1b)", "a"},
      {"lazy skips", "a.*?b.*?c", "a"},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    const AttributePattern pattern = AttributePattern::Compile(c.pattern);
    std::string run;
    for (int i = 0; i < 150; ++i) {
      run += c.text;
    }
    const uint64_t single = StepsOf(pattern, run);
    const uint64_t twice = StepsOf(pattern, run + run);
    EXPECT_GT(twice, 3 * single) << single << " then " << twice;

    PatternBudget linear({20, 0});
    linear.Refill(run.size());
    BudgetedMatch match;
    EXPECT_THROW(Search(pattern, run, match, linear), PatternBudgetSpent);
  }
}

// A search that Boost itself stops keeps what it took: the next search of the frame draws on
// what is left.
TEST(BudgetedSearchTest, ASearchThatBoostStopsIsCharged) {
  const AttributePattern stack = AttributePattern::Compile("(a)*x");
  const std::string run(48'000, 'a');
  PatternBudget budget(kUnbounded);
  BudgetedMatch match;
  try {
    Search(stack, run, match, budget);
    ADD_FAILURE() << "the search completed";
  } catch (const boost::regex_error& error) {
    EXPECT_EQ(error.code(), boost::regex_constants::error_stack);
  }
  EXPECT_GT(budget.Used(), run.size());

  const uint64_t used = budget.Used();
  const AttributePattern trivial = AttributePattern::Compile("(x)");
  EXPECT_TRUE(Search(trivial, "x", match, budget));
  EXPECT_GT(budget.Used(), used);
}

// Boost's own limit stays a second bound: with room in the budget its error passes unchanged.
TEST(BudgetedSearchTest, BoostsOwnLimitStillHolds) {
  const AttributePattern pattern = AttributePattern::Compile(R"((\w+\s?)+;)");
  const std::string text(68, 'a');
  PatternBudget budget(kUnbounded);
  BudgetedMatch match;
  try {
    Search(pattern, text, match, budget);
    ADD_FAILURE() << "the search completed";
  } catch (const PatternBudgetSpent&) {
    ADD_FAILURE() << "the budget stopped the search";
  } catch (const boost::regex_error& error) {
    EXPECT_EQ(error.code(), boost::regex_constants::error_complexity);
  }
}

}  // namespace
}  // namespace asset_discovery::test

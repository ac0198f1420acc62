/*
 * Covers the product areas of a rule: parsing a word list into a set, and deciding whether the
 * running area admits a rule with that set. Parsing is all or nothing, and the decision can be
 * true without the running area being in the set. The small helper that recognises null scalars is
 * tested here too.
 */
#include "rules/rule_area.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "rules/null_scalar.h"

namespace asset_discovery {
namespace {

constexpr ProductArea kAll = ProductArea::kAll;
constexpr ProductArea kPlexa = ProductArea::kPlexa;
constexpr ProductArea kBrask = ProductArea::kBrask;

// Takes numbers that the word table does not hold, such as 3 and 254.
ProductArea Area(int value) {
  return static_cast<ProductArea>(value);
}

TEST(RuleAreaTest, TableHoldsTheThreeWords) {
  const auto& table = RuleAreaTable();
  EXPECT_EQ(table.size(), 3u);
  EXPECT_EQ(table.at("all"), Area(0));
  EXPECT_EQ(table.at("plexa"), Area(1));
  EXPECT_EQ(table.at("brask"), Area(2));
}

TEST(RuleAreaTest, ParseReplacesTheSetOrLeavesItAlone) {
  struct Case {
    std::vector<std::string> words;
    bool accepted;
    RuleAreaSet result;
  };
  // Every case starts from {brask}, so a failure that touched the set would show.
  const RuleAreaSet before{kBrask};
  // Word order does not matter, since the result is a set. Repeats are refused, and "all" has to
  // stand by itself.
  const std::vector<Case> cases{
      {{"all"}, true, {kAll}},
      {{"plexa"}, true, {kPlexa}},
      {{"brask"}, true, {kBrask}},
      {{"plexa", "brask"}, true, {kPlexa, kBrask}},
      {{"brask", "plexa"}, true, {kPlexa, kBrask}},
      {{}, false, before},
      {{"all", "plexa"}, false, before},
      {{"plexa", "all"}, false, before},
      {{"all", "all"}, false, before},
      {{"plexa", "plexa"}, false, before},
      {{"plexa", "unknown"}, false, before},
      {{"Plexa"}, false, before},
      {{" plexa"}, false, before},
      {{"plexa "}, false, before},
      {{""}, false, before},
  };
  for (const Case& c : cases) {
    RuleAreaSet areas = before;
    EXPECT_EQ(ParseRuleArea(c.words, areas), c.accepted) << testing::PrintToString(c.words);
    EXPECT_EQ(areas, c.result) << testing::PrintToString(c.words);
  }
}

TEST(RuleAreaTest, RunningAreaAdmitsRules) {
  struct Case {
    int current;
    RuleAreaSet areas;
    bool allowed;
  };
  // Running area 255 admits a rule even when its set is empty. Otherwise a set of {kAll} admits it
  // whatever the running area is, and 1 or 2 must be in the set, so an empty set is refused.
  const std::vector<Case> cases{
      {255, {kPlexa}, true},       {255, {kBrask}, true}, {255, {}, true},
      {1, {kPlexa}, true},         {1, {kBrask}, false},  {1, {kAll}, true},
      {1, {kPlexa, kBrask}, true}, {2, {kBrask}, true},   {2, {kPlexa}, false},
      {2, {kPlexa, kBrask}, true}, {1, {}, false},        {0, {kAll}, true},
      {3, {kAll}, true},           {254, {kAll}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsRuleAreaAllowed(Area(c.current), c.areas), c.allowed)
        << "current " << c.current << ", " << c.areas.size() << " areas";
  }
}

TEST(RuleAreaTest, UnknownRunningAreaThrowsForARuleNotForAll) {
  // 0 is the value of kAll, yet it counts as unknown when it is the running area. The throw
  // depends on the rule's set: the same three values pass with {kAll} in the test above.
  for (const int current : {0, 3, 254}) {
    try {
      IsRuleAreaAllowed(Area(current), {kPlexa});
      ADD_FAILURE() << "no exception for current " << current;
    } catch (const std::invalid_argument& error) {
      EXPECT_STREQ(error.what(), "Unknown industrial_pdk::ProductArea value");
    }
  }
}

TEST(NullScalarTest, OnlyEmptyAndExactNullAreNull) {
  struct Case {
    std::string text;
    bool null;
  };
  // YAML's own core schema also treats ~, Null and NULL as null, but here they remain ordinary
  // text.
  const std::vector<Case> cases{
      {"", true},       {"null", true},   {"Null", false}, {"NULL", false},  {"nul", false},
      {"null ", false}, {" null", false}, {"~", false},    {"nullx", false}, {"0", false}};
  for (const Case& c : cases) {
    EXPECT_EQ(IsNullScalar(c.text), c.null) << "'" << c.text << "'";
  }
}

}  // namespace
}  // namespace asset_discovery

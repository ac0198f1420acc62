/*
 * Checks how a filter built from an API version and a product area judges a rule's version range
 * and area set. The version is tested first, with both bounds inclusive and zero leaving a bound
 * open. A rule outside the range is refused before its areas matter, so an unknown area goes
 * unnoticed there.
 */
#include "rules/rule_filter.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace asset_discovery {
namespace {

TEST(RuleFilterTest, ApiRangeIsInclusiveAndZeroIsOpen) {
  struct Case {
    uint32_t version, from, to;
    bool accepted;
  };
  const std::vector<Case> cases{
      {5, 5, 5, true},  {5, 6, 0, false},         {5, 0, 4, false}, {5, 0, 0, true},
      {1, 0, 0, true},  {0xFFFFFFFF, 0, 0, true}, {8, 3, 8, true},  {9, 3, 8, false},
      {2, 3, 8, false}, {0, 1, 0, false},
  };
  const RuleAreaSet areas{ProductArea::kAll};
  for (const Case& c : cases) {
    EXPECT_EQ(RuleFilter(c.version, ProductArea::kPlexa).Accepts(c.from, c.to, areas), c.accepted)
        << c.version << " in [" << c.from << ", " << c.to << "]";
  }
}

TEST(RuleFilterTest, InvertedRangeAcceptsNoVersion) {
  // Version 5 is below 7 and above 3, while 8 passes the lower bound and fails the upper one; no
  // swap of the bounds takes place.
  for (uint32_t version = 0; version <= 10; ++version) {
    EXPECT_FALSE(RuleFilter(version, ProductArea::kAny).Accepts(7, 3, {ProductArea::kAll}))
        << version;
  }
}

TEST(RuleFilterTest, AreaDecidesOnceTheVersionFits) {
  const RuleAreaSet plexa{ProductArea::kPlexa};
  EXPECT_TRUE(RuleFilter(5, ProductArea::kPlexa).Accepts(0, 0, plexa));
  EXPECT_FALSE(RuleFilter(5, ProductArea::kBrask).Accepts(0, 0, plexa));
  EXPECT_TRUE(RuleFilter(5, ProductArea::kAny).Accepts(0, 0, plexa));
}

TEST(RuleFilterTest, UnknownAreaThrowsOnlyForRulesInTheVersionRange) {
  // Building a filter with an unknown area succeeds; the exception comes from Accepts. Version 4
  // misses both 5-to-open and open-to-3, so those calls return false instead of throwing.
  const RuleFilter filter(4, static_cast<ProductArea>(3));
  const RuleAreaSet plexa{ProductArea::kPlexa};
  EXPECT_THROW(filter.Accepts(0, 0, plexa), std::invalid_argument);
  EXPECT_FALSE(filter.Accepts(5, 0, plexa));
  EXPECT_FALSE(filter.Accepts(0, 3, plexa));
  EXPECT_TRUE(filter.Accepts(0, 0, {ProductArea::kAll}));
}

TEST(RuleFilterTest, KeepsWhatItWasBuiltFrom) {
  const RuleFilter filter(7, ProductArea::kBrask);
  EXPECT_EQ(filter.apiVersion, 7u);
  EXPECT_EQ(filter.area, ProductArea::kBrask);
}

}  // namespace
}  // namespace asset_discovery

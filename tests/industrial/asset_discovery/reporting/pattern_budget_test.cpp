/*
 * Exercises the step budget that bounds pattern searching on one frame, and the settings it is
 * built from. A budget grants steps per payload byte times the payload size, plus a base amount.
 * Each step uses one up, and going beyond the grant throws until the next refill. The second test
 * feeds small settings texts through the reader and checks which values are accepted and which
 * fall back to the defaults.
 */
#include "reporting/pattern_budget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "settings/settings_tree.h"

namespace asset_discovery::test {
namespace {

constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();

// The budget of a frame grows with its payload, saturates rather than wrapping, and says how
// large it was when spent.
TEST(PatternBudgetTest, GrowsWithThePayloadSaturatesAndNamesItsSize) {
  // The limits are steps per byte, then base steps. Before a refill the grant is the base alone,
  // 100; ten payload bytes make it 8 * 10 + 100 = 180.
  PatternBudget budget({8, 100});
  EXPECT_EQ(budget.Granted(), 100u);
  budget.Refill(10);
  EXPECT_EQ(budget.Granted(), 180u);
  // The 180th step must still succeed; only the one after it throws.
  for (int step = 0; step < 180; ++step) {
    budget.TakeStep();
  }
  EXPECT_EQ(budget.Used(), 180u);
  try {
    budget.TakeStep();
    ADD_FAILURE() << "nothing thrown";
  } catch (const PatternBudgetSpent& spent) {
    EXPECT_STREQ(spent.what(), "The frame's pattern budget of 180 steps is spent.");
  }
  EXPECT_THROW(budget.CheckNotSpent(), PatternBudgetSpent);
  // The search being given up unwinds without a second throw.
  EXPECT_NO_THROW(budget.TakeStep());
  // A refill also clears the spent state and the used steps. With an empty payload the base of 100
  // remains.
  budget.Refill(0);
  EXPECT_EQ(budget.Remaining(), 100u);
  EXPECT_NO_THROW(budget.CheckNotSpent());
  EXPECT_EQ(budget.Refills(), 2u);

  // Here the multiplication itself overflows: three times 2^63 - 1 does not fit in 64 bits.
  PatternBudget product({kMax / 2, 0});
  product.Refill(3);
  EXPECT_EQ(product.Granted(), kMax);
  // The product fits this time, but adding the base gives exactly 2^64, which would wrap to 0.
  PatternBudget sum({kMax / 2, kMax / 2 + 2});
  sum.Refill(1);
  EXPECT_EQ(sum.Granted(), kMax);
  PatternBudget widest(
      {std::numeric_limits<uint32_t>::max(), std::numeric_limits<uint32_t>::max()});
  // The largest 32-bit limits on 65,536 bytes stay far below 2^64, so the result must be exact and
  // not saturated.
  widest.Refill(65'536);
  EXPECT_EQ(widest.Granted(), 65'537ull * std::numeric_limits<uint32_t>::max());
}

// The two settings read as unsigned numbers; anything else gives the default.
TEST(PatternBudgetTest, SettingsNameTheLimits) {
  struct Case {
    std::string settings;
    uint64_t stepsPerByte;
    uint64_t baseSteps;
  };
  // Taken from the constant so that the cases follow a change of the defaults.
  const uint64_t perByte = kDefaultPatternBudget.stepsPerByte;
  const uint64_t base = kDefaultPatternBudget.baseSteps;
  // Each setting falls back on its own, so one bad or absent value leaves the other intact.
  // Hexadecimal and zero are accepted; negative numbers, words, lists, maps, fractions and empty
  // values are not. The first of two equal keys wins, and key names are case-sensitive.
  const std::vector<Case> cases = {
      {"", perByte, base},
      {"verboseOutput: true\n", perByte, base},
      {"patternBudgetStepsPerByte: 7\npatternBudgetBaseSteps: 0x10\n", 7, 16},
      {"patternBudgetBaseSteps: 0\n", perByte, 0},
      {"patternBudgetStepsPerByte: 4294967295\n", 4294967295u, base},
      {"patternBudgetStepsPerByte: -1\npatternBudgetBaseSteps: many\n", perByte, base},
      {"patternBudgetStepsPerByte: [5]\npatternBudgetBaseSteps: {a: 5}\n", perByte, base},
      {"patternBudgetStepsPerByte: 5.0\npatternBudgetBaseSteps:\n", perByte, base},
      {"patternBudgetStepsPerByte: 3\npatternBudgetStepsPerByte: 4\n", 3, base},
      {"patternbudgetstepsperbyte: 3\n", perByte, base},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    const PatternBudgetLimits limits = ReadPatternBudgetLimits(ReadSettings(c.settings));
    EXPECT_EQ(limits.stepsPerByte, c.stepsPerByte);
    EXPECT_EQ(limits.baseSteps, c.baseSteps);
  }
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Computes a frame's step grant from the limits and handles the moment it runs out. Refill starts
 * a frame, TakeStep counts down, and RunOut turns the first step too many into an exception.
 */
#include "reporting/pattern_budget.h"

#include <fmt/format.h>

#include <limits>

#include "settings/settings_tree.h"

namespace asset_discovery {

namespace {

uint64_t SaturatingGrant(const PatternBudgetLimits& limits, uint64_t payloadSize) {
  uint64_t product = 0;
  uint64_t sum = 0;
  // With the default limits, 1,500 bytes give 60 * 1,500 + 1,000,000 = 1,090,000 steps. The
  // addition runs only if the product did not overflow.
  if (__builtin_mul_overflow(limits.stepsPerByte, payloadSize, &product) ||
      __builtin_add_overflow(product, limits.baseSteps, &sum)) {
    return std::numeric_limits<uint64_t>::max();
  }
  return sum;
}

}  // namespace

PatternBudgetLimits ReadPatternBudgetLimits(const SettingsTree& settings) {
  return {
      settings.GetUnsigned(kPatternBudgetStepsPerByte).value_or(kDefaultPatternBudget.stepsPerByte),
      settings.GetUnsigned(kPatternBudgetBaseSteps).value_or(kDefaultPatternBudget.baseSteps)};
}

PatternBudgetSpent::PatternBudgetSpent(uint64_t granted)
    : std::runtime_error(fmt::format("The frame's pattern budget of {} steps is spent.", granted)) {
}

// Reading granted_ here relies on its being declared before remaining_.
PatternBudget::PatternBudget(PatternBudgetLimits limits)
    : limits_(limits), granted_(SaturatingGrant(limits, 0)), remaining_(granted_) {}

void PatternBudget::Refill(std::size_t payloadSize) {
  payloadSize_ = payloadSize;
  granted_ = SaturatingGrant(limits_, payloadSize);
  remaining_ = granted_;
  spent_ = false;
  ++refills_;
}

void PatternBudget::RunOut() {
  if (spent_) {
    return;
  }
  // Set before the throw, so that steps taken during unwinding return above instead of throwing
  // again.
  spent_ = true;
  throw PatternBudgetSpent(granted_);
}

}  // namespace asset_discovery

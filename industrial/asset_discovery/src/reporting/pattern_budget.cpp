#include "reporting/pattern_budget.h"

#include <fmt/format.h>

namespace asset_discovery {

PatternBudgetSpent::PatternBudgetSpent(uint64_t granted)
    : std::runtime_error(fmt::format("The frame's pattern budget of {} steps is spent.", granted)) {
}

PatternBudget::PatternBudget(PatternBudgetLimits limits) : limits_(limits) {
  Refill(0);
}

void PatternBudget::Refill(std::size_t payloadSize) {
  payloadSize_ = payloadSize;
  granted_ = limits_.stepsPerByte * payloadSize + limits_.baseSteps;
  remaining_ = granted_;
  spent_ = false;
}

void PatternBudget::Exhaust() {
  spent_ = true;
  remaining_ = 0;
  throw PatternBudgetSpent(granted_);
}

}  // namespace asset_discovery

#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace asset_discovery {

class SettingsTree;

// How much pattern-search work one frame may cost, in steps: the operations a search does on the
// payload (see BudgetedIterator). Grows with the payload that the frame's searches run over.
struct PatternBudgetLimits {
  uint64_t stepsPerByte;
  uint64_t baseSteps;
};

// The budget of a frame when the settings name none. Real frames need at most a tenth of it
// under rule sets written as deployments write them (the scan benchmarks' authored families,
// nmap's service patterns): the heaviest small frame 93,786 steps, the heaviest large ones
// 118,436 (4 kB) and 177,034 (14 kB). A frame crafted to backtrack is stopped at about 11 times
// the cost of the heaviest real frame of its size. The README has the figures and how to measure
// a rule set of one's own.
inline constexpr PatternBudgetLimits kDefaultPatternBudget{60, 1'000'000};

// "patternBudgetStepsPerByte" and "patternBudgetBaseSteps" when they hold unsigned numbers, each
// else its default.
PatternBudgetLimits ReadPatternBudgetLimits(const SettingsTree& settings);

// Raised by the step that would go beyond the frame's budget, and by every search of the frame
// after it.
class PatternBudgetSpent : public std::runtime_error {
 public:
  explicit PatternBudgetSpent(uint64_t granted);
};

// The pattern-search steps left to one frame: refilled when a frame's scan starts, drawn on by
// every attribute pattern search of the frame in turn. Deterministic: the same frame gets the
// same answer on every machine and thread. One thread at a time.
class PatternBudget {
 public:
  // Filled as for an empty payload.
  explicit PatternBudget(PatternBudgetLimits limits = kDefaultPatternBudget);

  // The full budget of a frame whose searches run over `payloadSize` bytes: the limits' steps
  // per byte times the size plus their base, saturating.
  void Refill(std::size_t payloadSize);

  // Takes one step. When none is left the budget is spent: the first such step throws
  // PatternBudgetSpent and later ones are free, so that the search they belong to can unwind.
  void TakeStep() {
    if (remaining_ == 0) [[unlikely]] {
      RunOut();
      return;
    }
    --remaining_;
  }

  // Throws PatternBudgetSpent when a search of this frame has already run out.
  void CheckNotSpent() const {
    if (spent_) [[unlikely]] {
      throw PatternBudgetSpent(granted_);
    }
  }

  // The steps granted, left and taken since the last refill, the payload size it was given, and
  // how many frames it was filled for.
  uint64_t Granted() const { return granted_; }
  uint64_t Remaining() const { return remaining_; }
  uint64_t Used() const { return granted_ - remaining_; }
  uint64_t PayloadSize() const { return payloadSize_; }
  uint64_t Refills() const { return refills_; }

 private:
  void RunOut();

  PatternBudgetLimits limits_;
  uint64_t payloadSize_ = 0;
  uint64_t granted_ = 0;
  uint64_t remaining_ = 0;
  uint64_t refills_ = 0;
  bool spent_ = false;
};

}  // namespace asset_discovery

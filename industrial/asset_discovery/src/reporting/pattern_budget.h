#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

namespace asset_discovery {

// How much pattern-search work one frame may cost, in steps: the states of the pattern machine
// that Boost.Regex visits, the unit its own complexity limit counts in. Grows with the payload
// that the frame's searches run over.
struct PatternBudgetLimits {
  uint64_t stepsPerByte;
  uint64_t baseSteps;
};

// The engine's budget: ten times and more what the heaviest real frames need, per payload byte
// and in all (see the README), and small enough that a frame crafted to make patterns backtrack
// costs no more than about a thousand ordinary frames.
inline constexpr PatternBudgetLimits kFramePatternBudget{6, 10'000};

// Raised by a search that would go beyond the frame's budget, and by every search of the frame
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
  // Filled as for an empty payload. Limits other than the engine's are for the engine's tests
  // and measurements.
  explicit PatternBudget(PatternBudgetLimits limits = kFramePatternBudget);

  // The full budget of a frame whose searches run over `payloadSize` bytes.
  void Refill(std::size_t payloadSize);

  // Takes `steps`. When fewer are left the budget is spent (see Exhaust).
  void Take(uint64_t steps) {
    if (steps > remaining_) [[unlikely]] {
      Exhaust();
    }
    remaining_ -= steps;
  }

  // Spends what is left for the rest of the frame and throws PatternBudgetSpent.
  [[noreturn]] void Exhaust();

  // Throws PatternBudgetSpent when a search of this frame has already run out.
  void CheckNotSpent() const {
    if (spent_) [[unlikely]] {
      throw PatternBudgetSpent(granted_);
    }
  }

  // The steps left, those taken since the last refill, and the payload size it was given.
  uint64_t Remaining() const { return remaining_; }
  uint64_t Used() const { return granted_ - remaining_; }
  uint64_t PayloadSize() const { return payloadSize_; }

 private:
  PatternBudgetLimits limits_;
  uint64_t payloadSize_ = 0;
  uint64_t granted_ = 0;
  uint64_t remaining_ = 0;
  bool spent_ = false;
};

}  // namespace asset_discovery

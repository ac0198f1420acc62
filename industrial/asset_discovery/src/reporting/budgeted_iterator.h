#pragma once

#include <cstddef>
#include <iterator>

#include "reporting/pattern_budget.h"

namespace asset_discovery {

// A position in a payload that draws one step from a frame's pattern budget for every operation
// done with it: reading the character, moving, measuring a distance, comparing and copying.
// Boost.Regex works on a pattern's subject only through its iterators, so a search run over these
// pays for all of its work, whatever construct does it (backtracking, repeats that scan many
// characters in one state, lookarounds, backreferences, the scan for a place to start), and pays
// about the same time for each step. Once the budget is spent the next operation throws
// PatternBudgetSpent.
//
// A default-constructed position is singular: it may only be copied or assigned to, which is
// free. Every other position draws on a budget.
class BudgetedIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  BudgetedIterator() = default;
  BudgetedIterator(const char* position, PatternBudget* budget)
      : position_(position), budget_(budget) {}
  BudgetedIterator(const BudgetedIterator& other)
      : position_(other.position_), budget_(other.budget_) {
    StepUnlessSingular();
  }
  BudgetedIterator& operator=(const BudgetedIterator& other) {
    position_ = other.position_;
    budget_ = other.budget_;
    StepUnlessSingular();
    return *this;
  }

  // The position itself, free of charge.
  const char* base() const { return position_; }

  reference operator*() const {
    Step();
    return *position_;
  }
  reference operator[](difference_type offset) const {
    Step();
    return position_[offset];
  }

  BudgetedIterator& operator++() {
    Step();
    ++position_;
    return *this;
  }
  BudgetedIterator operator++(int) {
    BudgetedIterator before(*this);
    ++*this;
    return before;
  }
  BudgetedIterator& operator--() {
    Step();
    --position_;
    return *this;
  }
  BudgetedIterator operator--(int) {
    BudgetedIterator before(*this);
    --*this;
    return before;
  }
  BudgetedIterator& operator+=(difference_type offset) {
    Step();
    position_ += offset;
    return *this;
  }
  BudgetedIterator& operator-=(difference_type offset) {
    Step();
    position_ -= offset;
    return *this;
  }
  friend BudgetedIterator operator+(BudgetedIterator it, difference_type offset) {
    return it += offset;
  }
  friend BudgetedIterator operator+(difference_type offset, BudgetedIterator it) {
    return it += offset;
  }
  friend BudgetedIterator operator-(BudgetedIterator it, difference_type offset) {
    return it -= offset;
  }
  friend difference_type operator-(const BudgetedIterator& a, const BudgetedIterator& b) {
    a.Step();
    return a.position_ - b.position_;
  }

  friend bool operator==(const BudgetedIterator& a, const BudgetedIterator& b) {
    a.Step();
    return a.position_ == b.position_;
  }
  friend bool operator!=(const BudgetedIterator& a, const BudgetedIterator& b) { return !(a == b); }
  friend bool operator<(const BudgetedIterator& a, const BudgetedIterator& b) {
    a.Step();
    return a.position_ < b.position_;
  }
  friend bool operator>(const BudgetedIterator& a, const BudgetedIterator& b) { return b < a; }
  friend bool operator<=(const BudgetedIterator& a, const BudgetedIterator& b) { return !(b < a); }
  friend bool operator>=(const BudgetedIterator& a, const BudgetedIterator& b) { return !(a < b); }

 private:
  void Step() const { budget_->TakeStep(); }
  void StepUnlessSingular() const {
    if (budget_ != nullptr) {
      Step();
    }
  }

  const char* position_ = nullptr;
  PatternBudget* budget_ = nullptr;
};

}  // namespace asset_discovery

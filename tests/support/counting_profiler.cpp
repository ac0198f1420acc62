#include "support/counting_profiler.h"

namespace asset_discovery::test {

component_framework::Result CountingProfiler::CreateCounter(
    const std::string& name, std::shared_ptr<component_framework::ProfilerCounter>& counter) {
  auto created = std::make_shared<Counter>();
  {
    std::lock_guard lock(mutex_);
    created_.push_back(name);
    counters_.emplace(name, created);
  }
  counter = created;
  return component_framework::Result(0);
}

std::vector<std::string> CountingProfiler::Created() const {
  std::lock_guard lock(mutex_);
  return created_;
}

uint64_t CountingProfiler::Total(const std::string& name) const {
  std::lock_guard lock(mutex_);
  uint64_t total = 0;
  auto [first, last] = counters_.equal_range(name);
  for (auto it = first; it != last; ++it) {
    total += it->second->Total();
  }
  return total;
}

uint64_t CountingProfiler::Calls(const std::string& name) const {
  std::lock_guard lock(mutex_);
  uint64_t calls = 0;
  auto [first, last] = counters_.equal_range(name);
  for (auto it = first; it != last; ++it) {
    calls += it->second->Calls();
  }
  return calls;
}

}  // namespace asset_discovery::test

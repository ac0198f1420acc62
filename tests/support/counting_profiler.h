#pragma once

#include <cf/core/profiler.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace asset_discovery::test {

// A host profiler whose counters sum what is added to them. Every CreateCounter call is recorded
// and gets a fresh counter; Total() sums all counters of a name. Safe for concurrent use.
class CountingProfiler : public component_framework::IProfiler {
 public:
  class Counter : public component_framework::ProfilerCounter {
   public:
    void Add(uint64_t value) override {
      total_ += value;
      ++calls_;
    }
    uint64_t Total() const { return total_; }
    uint64_t Calls() const { return calls_; }

   private:
    std::atomic<uint64_t> total_{0};
    std::atomic<uint64_t> calls_{0};
  };

  component_framework::Result CreateCounter(
      const std::string& name,
      std::shared_ptr<component_framework::ProfilerCounter>& counter) override;

  // Names in the order CreateCounter was called.
  std::vector<std::string> Created() const;
  uint64_t Total(const std::string& name) const;
  uint64_t Calls(const std::string& name) const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> created_;
  std::multimap<std::string, std::shared_ptr<Counter>> counters_;
};

}  // namespace asset_discovery::test

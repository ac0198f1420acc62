#pragma once

#include <cf/core/profiler.h>
#include <cf/core/tracer.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace asset_discovery::host {

// Writes the trace lines up to a level (300 errors .. 800 debug) to a stream, one per line.
class StreamTracer : public component_framework::ITracer {
 public:
  StreamTracer(std::FILE* stream, uint32_t highestLevel)
      : stream_(stream), highestLevel_(highestLevel) {}

  component_framework::Result IsEnabled(uint32_t level) override;
  component_framework::Result Write(uint32_t level, const char* text, size_t length) override;

 private:
  std::mutex mutex_;
  std::FILE* stream_;
  uint32_t highestLevel_;
};

// Keeps one summing counter per name; a name asked for again gets the same counter.
class SummingProfiler : public component_framework::IProfiler {
 public:
  component_framework::Result CreateCounter(
      const std::string& name,
      std::shared_ptr<component_framework::ProfilerCounter>& counter) override;

  // Every counter's total, by name.
  std::map<std::string, uint64_t> Totals() const;

 private:
  class Counter : public component_framework::ProfilerCounter {
   public:
    void Add(uint64_t value) override { total_ += value; }
    uint64_t Total() const { return total_; }

   private:
    std::atomic<uint64_t> total_{0};
  };

  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<Counter>> counters_;
};

}  // namespace asset_discovery::host

/*
 * Traces to a stream and sums named counters for the plug-in. Each class guards its own state with
 * a mutex, while adding to a counter takes no lock.
 */
#include "host/host_services.h"

namespace asset_discovery::host {
namespace {

constexpr int32_t kDisabled = 1;

}  // namespace

component_framework::Result StreamTracer::IsEnabled(uint32_t level) {
  return component_framework::Result(level <= highestLevel_ ? 0 : kDisabled);
}

component_framework::Result StreamTracer::Write(uint32_t level, const char* text, size_t length) {
  // Held over all three writes, so that lines from different threads cannot mix.
  const std::lock_guard lock(mutex_);
  std::fprintf(stream_, "[trace %u] ", level);
  std::fwrite(text, 1, length, stream_);
  std::fputc('\n', stream_);
  return {};
}

component_framework::Result SummingProfiler::CreateCounter(
    const std::string& name, std::shared_ptr<component_framework::ProfilerCounter>& counter) {
  const std::lock_guard lock(mutex_);
  // operator[] inserts a null pointer for a new name, which the test below then fills.
  std::shared_ptr<Counter>& slot = counters_[name];
  if (!slot) {
    slot = std::make_shared<Counter>();
  }
  counter = slot;
  return {};
}

std::map<std::string, uint64_t> SummingProfiler::Totals() const {
  const std::lock_guard lock(mutex_);
  std::map<std::string, uint64_t> totals;
  for (const auto& [name, counter] : counters_) {
    totals.emplace(name, counter->Total());
  }
  return totals;
}

}  // namespace asset_discovery::host

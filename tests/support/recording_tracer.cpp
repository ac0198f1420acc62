/*
 * Answers level queries from two sets and a mode flag, and logs queries and lines under one mutex;
 * readers get copies, so writers can go on meanwhile.
 */
#include "support/recording_tracer.h"

namespace asset_discovery::test {

using component_framework::Result;

Result RecordingTracer::IsEnabled(uint32_t level) {
  std::lock_guard lock(mutex_);
  asked_.push_back(level);
  // Before DisableAll only the levels in disabled_ are off; after it only the levels in enabled_
  // are on. The result is 0 for on and 1 for off.
  const bool on = allOff_ ? enabled_.count(level) != 0 : disabled_.count(level) == 0;
  return Result(on ? 0 : 1);
}

Result RecordingTracer::Write(uint32_t level, const char* text, size_t length) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text, length)});
  return Result(0);
}

void RecordingTracer::SetEnabled(uint32_t level, bool enabled) {
  std::lock_guard lock(mutex_);
  if (enabled) {
    disabled_.erase(level);
    enabled_.insert(level);
  } else {
    enabled_.erase(level);
    disabled_.insert(level);
  }
}

// Earlier SetEnabled choices are dropped, so levels wanted on must be enabled after this call.
void RecordingTracer::DisableAll() {
  std::lock_guard lock(mutex_);
  allOff_ = true;
  enabled_.clear();
  disabled_.clear();
}

std::vector<uint32_t> RecordingTracer::Asked() const {
  std::lock_guard lock(mutex_);
  return asked_;
}

std::vector<RecordingTracer::Line> RecordingTracer::Lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

std::vector<std::string> RecordingTracer::TextsAt(uint32_t level) const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> texts;
  for (const Line& line : lines_) {
    if (line.level == level) {
      texts.push_back(line.text);
    }
  }
  return texts;
}

// Empties the logs only; the level switches stay as they are.
void RecordingTracer::Clear() {
  std::lock_guard lock(mutex_);
  asked_.clear();
  lines_.clear();
}

}  // namespace asset_discovery::test

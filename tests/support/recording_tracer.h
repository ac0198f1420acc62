#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace asset_discovery::test {

// A host tracer that records which levels were asked and which lines were written. Every level
// is on unless switched off. Safe for concurrent use.
class RecordingTracer : public component_framework::ITracer {
 public:
  struct Line {
    uint32_t level;
    std::string text;
    bool operator==(const Line&) const = default;
  };

  component_framework::Result IsEnabled(uint32_t level) override;
  component_framework::Result Write(uint32_t level, const char* text, size_t length) override;

  void SetEnabled(uint32_t level, bool enabled);
  void DisableAll();

  std::vector<uint32_t> Asked() const;
  std::vector<Line> Lines() const;
  // The texts of the lines written at `level`, in order.
  std::vector<std::string> TextsAt(uint32_t level) const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  bool allOff_ = false;
  std::set<uint32_t> disabled_;
  std::set<uint32_t> enabled_;
  std::vector<uint32_t> asked_;
  std::vector<Line> lines_;
};

}  // namespace asset_discovery::test

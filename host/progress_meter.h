#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace asset_discovery::host {

// Writes a progress line to a stream at most once a second while frames are scanned.
class ProgressMeter {
 public:
  using Clock = std::chrono::steady_clock;

  // A meter that is not enabled writes nothing.
  ProgressMeter(std::FILE* stream, bool enabled);

  // Called after every frame: `frames` and `reports` so far, over all files.
  void Update(const std::filesystem::path& file, uint64_t frames, uint64_t reports);

 private:
  std::FILE* stream_;
  bool enabled_;
  Clock::time_point start_ = Clock::now();
  Clock::time_point last_ = start_;
};

}  // namespace asset_discovery::host

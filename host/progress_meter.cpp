/*
 * Limits the progress output by time: Update may be called for every frame, and calls that come
 * too early return without printing.
 */
#include "host/progress_meter.h"

namespace asset_discovery::host {
namespace {

constexpr std::chrono::seconds kInterval{1};

}  // namespace

ProgressMeter::ProgressMeter(std::FILE* stream, bool enabled)
    : stream_(stream), enabled_(enabled) {}

void ProgressMeter::Update(const std::filesystem::path& file, uint64_t frames, uint64_t reports) {
  if (!enabled_) {
    return;
  }
  const Clock::time_point now = Clock::now();
  if (now - last_ < kInterval) {
    return;
  }
  last_ = now;
  // At least one second, since last_ starts out equal to start_, so the division below is sound.
  // The rate is the average since construction: 50000 frames after 2.5 s print as 20000 frames/s.
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(stream_, "asset_discovery_host: %s: %llu frames, %.0f frames/s, %llu reports\n",
               file.c_str(), static_cast<unsigned long long>(frames), frames / seconds,
               static_cast<unsigned long long>(reports));
  std::fflush(stream_);
}

}  // namespace asset_discovery::host

#include "support/pcap_replay.h"

#include <utility>

namespace asset_discovery::test {

CaptureReplay::CaptureReplay(std::vector<CapturedFrame> frames) : frames_(std::move(frames)) {
  packets_.reserve(frames_.size());
  for (const CapturedFrame& frame : frames_) {
    packets_.push_back(HostPacket(frame));
  }
}

std::filesystem::path SharedCapturePath(std::string_view relative) {
  return (std::filesystem::path(AD_SOURCE_DIR) / ".." / "shared" / "captures" / relative)
      .lexically_normal();
}

}  // namespace asset_discovery::test

#pragma once

#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "host/capture_file.h"
#include "shared/pdk_context/adapters/api8/packet.h"
#include "support/host_packet.h"

namespace asset_discovery::test {

// Every frame of a pcap or pcapng file in file order, as captured (a frame cut at the snapshot
// length keeps only its captured bytes), time stamps in microseconds. Throws std::runtime_error
// (host::CaptureError) with libpcap's message when the file cannot be opened or read, and when
// its link type is not Ethernet.
using host::ReadCapture;

// The frames of a capture with the Packet record a host passes for each (HostPacket). The
// records point into the frames held here; moving keeps them valid, copying is not offered.
class CaptureReplay {
 public:
  explicit CaptureReplay(std::vector<CapturedFrame> frames);
  explicit CaptureReplay(const std::filesystem::path& path) : CaptureReplay(ReadCapture(path)) {}

  CaptureReplay(CaptureReplay&&) = default;
  CaptureReplay& operator=(CaptureReplay&&) = default;
  CaptureReplay(const CaptureReplay&) = delete;
  CaptureReplay& operator=(const CaptureReplay&) = delete;

  const std::vector<CapturedFrame>& Frames() const { return frames_; }
  // Packets()[i] describes Frames()[i].
  std::span<const api8::Packet> Packets() const { return packets_; }

 private:
  std::vector<CapturedFrame> frames_;
  std::vector<api8::Packet> packets_;
};

// A file of the shared capture collection, `relative` to its folder (for example
// "zeek+zeek/get.pcap"). The collection sits beside the project checkout and may be absent:
// callers test whether the file exists and skip when it does not.
std::filesystem::path SharedCapturePath(std::string_view relative);

}  // namespace asset_discovery::test

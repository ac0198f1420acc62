#include "support/pcap_replay.h"

#include <pcap/pcap.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace asset_discovery::test {
namespace {

struct PcapCloser {
  void operator()(pcap_t* handle) const { pcap_close(handle); }
};
using PcapHandle = std::unique_ptr<pcap_t, PcapCloser>;

[[noreturn]] void Fail(const std::filesystem::path& path, const std::string& reason) {
  throw std::runtime_error("cannot read capture \"" + path.string() + "\": " + reason);
}

uint64_t TimestampUs(const timeval& time) {
  return static_cast<uint64_t>(time.tv_sec) * 1000000 + static_cast<uint64_t>(time.tv_usec);
}

}  // namespace

std::vector<CapturedFrame> ReadCapture(const std::filesystem::path& path) {
  char error[PCAP_ERRBUF_SIZE] = {};
  const PcapHandle handle(pcap_open_offline(path.c_str(), error));
  if (!handle) {
    Fail(path, error);
  }
  if (pcap_datalink(handle.get()) != DLT_EN10MB) {
    Fail(path, "link type " + std::to_string(pcap_datalink(handle.get())) + " is not Ethernet");
  }
  std::vector<CapturedFrame> frames;
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  int status = 0;
  while ((status = pcap_next_ex(handle.get(), &header, &data)) == 1) {
    frames.push_back({TimestampUs(header->ts), std::vector<uint8_t>(data, data + header->caplen)});
  }
  if (status != PCAP_ERROR_BREAK) {
    Fail(path, pcap_geterr(handle.get()));
  }
  return frames;
}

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

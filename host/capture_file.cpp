/*
 * Reads Ethernet captures through libpcap and reports open, link type and read failures as a
 * CaptureError naming the file. The constructor opens and checks the file, Next hands out one
 * frame at a time as a view, and ReadCapture drains Next into owned copies.
 */
#include "host/capture_file.h"

#include <pcap/pcap.h>

#include <string>

namespace asset_discovery::host {
namespace {

// 2 s and 5 us give 2000005. libpcap's plain offline open scales nanosecond files to microseconds,
// so tv_usec holds microseconds for them too.
uint64_t TimestampUs(const timeval& time) {
  return static_cast<uint64_t>(time.tv_sec) * 1000000 + static_cast<uint64_t>(time.tv_usec);
}

}  // namespace

void CaptureFile::Closer::operator()(pcap* handle) const {
  pcap_close(handle);
}

CaptureFile::CaptureFile(const std::filesystem::path& path) : path_(path) {
  char error[PCAP_ERRBUF_SIZE] = {};
  handle_.reset(pcap_open_offline(path.c_str(), error));
  if (!handle_) {
    Fail(error);
  }
  const int linkType = pcap_datalink(handle_.get());
  if (linkType != DLT_EN10MB) {
    Fail("link type " + std::to_string(linkType) + " is not Ethernet");
  }
}

std::optional<FrameView> CaptureFile::Next() {
  pcap_pkthdr* header = nullptr;
  const u_char* data = nullptr;
  const int status = pcap_next_ex(handle_.get(), &header, &data);
  if (status == 1) {
    return FrameView{TimestampUs(header->ts), {data, header->caplen}};
  }
  // libpcap's code for the end of a savefile; a read error has another code and goes on to Fail.
  if (status == PCAP_ERROR_BREAK) {
    return std::nullopt;
  }
  Fail(pcap_geterr(handle_.get()));
}

void CaptureFile::Fail(const std::string& reason) const {
  throw CaptureError("cannot read capture \"" + path_.string() + "\": " + reason);
}

std::vector<CapturedFrame> ReadCapture(const std::filesystem::path& path) {
  CaptureFile file(path);
  std::vector<CapturedFrame> frames;
  while (const std::optional<FrameView> frame = file.Next()) {
    // The bytes are copied because the next read may overwrite the viewed buffer.
    frames.push_back({frame->timestampUs, {frame->bytes.begin(), frame->bytes.end()}});
  }
  return frames;
}

}  // namespace asset_discovery::host

#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

#include "host/host_packet.h"

struct pcap;  // libpcap's handle (pcap_t)

namespace asset_discovery::host {

// A capture file that cannot be opened or read; the message names the file and the reason.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One frame as the reader hands it over: it views the reader's buffer and stays valid only until
// the next call of CaptureFile::Next.
struct FrameView {
  uint64_t timestampUs = 0;
  std::span<const uint8_t> bytes;  // the captured bytes; a frame cut at the snapshot length
                                   // keeps only those
};

// A pcap or pcapng file of Ethernet frames, read frame by frame with libpcap's offline reader,
// time stamps in microseconds.
class CaptureFile {
 public:
  // Throws CaptureError when the file cannot be opened or its link type is not Ethernet.
  explicit CaptureFile(const std::filesystem::path& path);

  // The next frame in file order, or nothing at the end of the file. Throws CaptureError when
  // the rest of the file cannot be read (a cut or damaged file).
  std::optional<FrameView> Next();

  const std::filesystem::path& Path() const { return path_; }

 private:
  struct Closer {
    void operator()(pcap* handle) const;
  };

  [[noreturn]] void Fail(const std::string& reason) const;

  std::filesystem::path path_;
  std::unique_ptr<pcap, Closer> handle_;
};

// Every frame of a capture file, copied, in file order. Throws CaptureError as CaptureFile does.
std::vector<CapturedFrame> ReadCapture(const std::filesystem::path& path);

}  // namespace asset_discovery::host

#include "support/pcap_writer.h"

#include <cstdint>
#include <fstream>
#include <stdexcept>
#include <string>

namespace asset_discovery::test {
namespace {

constexpr uint32_t kMagicMicroseconds = 0xA1B2C3D4;
constexpr uint16_t kVersionMajor = 2;
constexpr uint16_t kVersionMinor = 4;
constexpr uint32_t kSnapshotLength = 262144;
constexpr uint32_t kLinkTypeEthernet = 1;

template <typename T>
void Put(std::ofstream& out, T value) {
  out.write(reinterpret_cast<const char*>(&value), sizeof(value));
}

}  // namespace

void WritePcap(const std::filesystem::path& path, std::span<const CapturedFrame> frames) {
  for (const CapturedFrame& frame : frames) {
    // libpcap reads the seconds as a signed 32-bit number.
    if (frame.timestampUs / 1000000 > INT32_MAX) {
      throw std::invalid_argument("time stamp beyond the 31-bit seconds of classic pcap");
    }
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  Put(out, kMagicMicroseconds);
  Put(out, kVersionMajor);
  Put(out, kVersionMinor);
  Put(out, int32_t{0});   // time zone offset
  Put(out, uint32_t{0});  // time stamp accuracy
  Put(out, kSnapshotLength);
  Put(out, kLinkTypeEthernet);
  for (const CapturedFrame& frame : frames) {
    const auto length = static_cast<uint32_t>(frame.bytes.size());
    Put(out, static_cast<uint32_t>(frame.timestampUs / 1000000));
    Put(out, static_cast<uint32_t>(frame.timestampUs % 1000000));
    Put(out, length);  // captured
    Put(out, length);  // on the wire
    out.write(reinterpret_cast<const char*>(frame.bytes.data()), length);
  }
  out.close();
  if (!out) {
    throw std::runtime_error("cannot write capture \"" + path.string() + "\"");
  }
}

}  // namespace asset_discovery::test

#pragma once

#include <filesystem>
#include <span>

#include "support/host_packet.h"

namespace asset_discovery::test {

// Writes `frames` as a classic pcap file (microsecond time stamps, this machine's byte order,
// link type Ethernet), each with its whole length captured. Throws std::invalid_argument, before
// writing anything, for a time stamp of 2^31 seconds or later, and std::runtime_error when the
// file cannot be written.
void WritePcap(const std::filesystem::path& path, std::span<const CapturedFrame> frames);

}  // namespace asset_discovery::test

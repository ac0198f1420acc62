// Writes the scan benchmarks' rule set as files the host program reads, so that a whole build
// can be run over captures with exactly the rules the benchmarks measure: the rules archive, the
// protocol stack table and the product attributes. Given a folder of packet seeds of the packets
// fuzz target, it also writes their frames as one capture.
//   make_bench_rules <output folder> [<folder of packet seeds>]
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz/packet_input.h"
#include "rule_set.h"
#include "rule_set_files.h"
#include "support/file_bytes.h"
#include "support/host_packet.h"
#include "support/pcap_writer.h"

namespace {

using asset_discovery::test::CapturedFrame;
using asset_discovery::test::ReadFileBytes;

constexpr uint64_t kStartUs = 1'704'067'200'000'000;  // 2024-01-01T00:00:00Z
constexpr uint64_t kFrameGapUs = 10'000;

// The frames of the seeds in file-name order, so that the capture is the same on every run.
std::vector<CapturedFrame> SeedFrames(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> seeds;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      seeds.push_back(entry.path());
    }
  }
  std::sort(seeds.begin(), seeds.end());
  std::vector<CapturedFrame> frames;
  for (const std::filesystem::path& seed : seeds) {
    const std::string text = ReadFileBytes(seed);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    asset_discovery::api8::Packet packet;
    if (asset_discovery::fuzz::DecodePacketInput(bytes.data(), bytes.size(), packet)) {
      frames.push_back({kStartUs + frames.size() * kFrameGapUs,
                        {packet.frameData, packet.frameData + packet.frameLength}});
    }
  }
  return frames;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_bench_rules <output folder> [<folder of packet seeds>]\n");
    return 2;
  }
  try {
    asset_discovery::bench::WriteRuleSetFiles(asset_discovery::bench::GenerateRuleSet(), argv[1]);
    if (argc == 3) {
      asset_discovery::test::WritePcap(std::filesystem::path(argv[1]) / "seed_frames.pcap",
                                       SeedFrames(argv[2]));
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_bench_rules: %s\n", error.what());
    return 1;
  }
}

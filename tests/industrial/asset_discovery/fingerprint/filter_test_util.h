#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/asset_exception.h"
#include "fingerprint/bpf_compiler.h"

namespace asset_discovery::test {

// What an operation gave: its text, or "throws: " and the AssetException's message.
template <typename Operation>
std::string Outcome(Operation&& operation) {
  try {
    return operation();
  } catch (const AssetException& error) {
    return std::string("throws: ") + error.what();
  }
}

// Runs the program over one whole Ethernet frame, as the scanner does.
inline bool Accepts(const BpfProgram& program, const std::vector<uint8_t>& frame) {
  pcap_pkthdr header{};
  header.caplen = static_cast<bpf_u_int32>(frame.size());
  header.len = header.caplen;
  return pcap_offline_filter(program.get(), &header, frame.data()) != 0;
}

}  // namespace asset_discovery::test

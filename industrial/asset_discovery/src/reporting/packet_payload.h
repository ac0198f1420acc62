#pragma once

#include <cstdint>

namespace asset_discovery {

// The bytes of one frame that rules are matched against: a view into the host's frame, owning
// nothing, valid while the host's Scan call lasts.
struct PacketPayload {
  uint64_t size = 0;
  const uint8_t* data = nullptr;
  uint64_t timestampUs = 0;  // the packet's capture time
};

// The class a frame is sorted into; numbered as the layer names of the rule files, so that a
// class selects the pattern database of the rules written for that layer.
enum class ProtocolStackClass : uint16_t {
  kEth = 1,    // any EtherType without a class of its own
  kIpv4 = 2,   // IPv4, neither TCP nor UDP
  kTcp = 3,    // IPv4, TCP
  kUdp = 4,    // IPv4, UDP
  kGoose = 5,  // EtherType 0x88B8
  kLldp = 6,   // EtherType 0x88CC
  kCdp = 7,    // to the CDP multicast address, behind a usable LLC header
  kLlc = 8,    // 802.3 length frame with a usable LLC header
};

}  // namespace asset_discovery

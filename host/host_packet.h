#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "shared/pdk_context/adapters/api8/packet.h"

namespace asset_discovery::host {

// One captured frame as a host holds it: its bytes and its capture time.
struct CapturedFrame {
  uint64_t timestampUs = 0;
  std::vector<uint8_t> bytes;
};

// Fills the Packet record a host passes for `frame`, the way a host does: MAC addresses and the
// EtherType behind any 802.1Q, 802.1ad and 0x9100 tags; through MPLS labels to an IPv4 packet
// (EtherType then 0x0800); IPv4 with its flags, protocol and header length; TCP ports, flags and
// the options flag; UDP ports. For an 802.3 length frame the EtherType is 0 and layer 3 is the
// LLC header. l2Offset is 0 and l2End the frame's length. The payload is what follows the last
// header that could be read: behind TCP or UDP, behind IPv4 for other protocols and later
// fragments, behind the LLC header, behind the EtherType otherwise; IPv4, UDP and 802.3 lengths
// end it before trailing padding. Headers cut off by the frame end are not read, so every offset
// stays inside the frame. Flag bits 12 to 23 stay clear. The record points into `frame`, which
// must outlive it.
api8::Packet HostPacket(std::span<const uint8_t> frame, uint64_t timestampUs = 0);
api8::Packet HostPacket(const std::vector<uint8_t>&& frame, uint64_t timestampUs = 0) = delete;

api8::Packet HostPacket(const CapturedFrame& frame);
api8::Packet HostPacket(const CapturedFrame&& frame) = delete;

}  // namespace asset_discovery::host

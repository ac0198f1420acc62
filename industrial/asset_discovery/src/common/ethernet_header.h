#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace asset_discovery {

inline constexpr uint16_t kEtherTypeIpv4 = 0x0800;

// Where the walk over an Ethernet header and its tags ended: at the type or length field's end,
// where an LLC header starts in an 802.3 frame and the network header in any other.
struct EthernetHeaderView {
  const uint8_t* region = nullptr;  // the walked bytes
  std::size_t regionSize = 0;
  // Behind the last type field read, within the region: the offset of the LLC header of an 802.3
  // frame, and of the network header (the IPv4 header, for one) of any other.
  std::size_t llcOrNetworkOffset = 0;
  uint16_t typeOrLength = 0;  // the last type or length value read (0x0800 behind MPLS labels)
  bool insideRegion = false;  // false when a header or tag was cut off by the region's end

  // Whether an LLC header (3 bytes for an unnumbered frame, control bits 11, else 4) starts at
  // llcOrNetworkOffset and typeOrLength, taken as the 802.3 length, covers it and ends inside the
  // region.
  bool HasLlcPayload() const noexcept;
  // The bytes the 802.3 length counts behind the LLC header; empty unless HasLlcPayload().
  std::span<const uint8_t> LlcPayload() const noexcept;
};

// Walks the Ethernet header at `start` (`size` bytes) past 802.1Q (0x8100, 0x9100), 802.1ad
// (0x88A8) and HSR (0x892F) tags and MPLS label stacks. Reads nothing outside the region.
EthernetHeaderView ParseEthernetHeader(const uint8_t* start, std::size_t size) noexcept;

}  // namespace asset_discovery

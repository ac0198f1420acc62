/*
 * Describes a raw Ethernet frame as the packet record the plug-in scans. HostPacket fills in the
 * frame fields, then FrameParser walks inward from the Ethernet header through tags, MPLS labels
 * and IPv4 to TCP or UDP, writing offsets, addresses and flags as it goes. Where a header is cut
 * or malformed the walk stops and the payload starts at that header, so each path through the
 * parser sets a payload range. The record points into the frame's bytes, which must outlive it.
 */
#include "host/host_packet.h"

#include <algorithm>

namespace asset_discovery::host {
namespace {

using api8::PacketFlags;

constexpr uint16_t kEtherTypeIpv4 = 0x0800;
constexpr uint16_t kEtherTypeVlan = 0x8100;
constexpr uint16_t kEtherTypeServiceVlan = 0x88A8;
constexpr uint16_t kEtherTypeLegacyVlan = 0x9100;
constexpr uint16_t kEtherTypeMpls = 0x8847;
constexpr uint16_t kEtherTypeMplsMulticast = 0x8848;
// For example, 0x0026 is a length of 38 bytes, while 0x0800 is a type.
constexpr uint16_t kFirstEtherType = 0x0600;  // smaller values are 802.3 lengths
constexpr size_t kEthernetHeaderSize = 14;
constexpr size_t kTagSize = 4;
constexpr size_t kMplsLabelSize = 4;
constexpr size_t kIpv4MinHeaderSize = 20;
constexpr size_t kTcpMinHeaderSize = 20;
constexpr size_t kUdpHeaderSize = 8;
constexpr uint8_t kIpProtocolTcp = 6;
constexpr uint8_t kIpProtocolUdp = 17;

bool IsTag(uint16_t type) {
  return type == kEtherTypeVlan || type == kEtherTypeServiceVlan || type == kEtherTypeLegacyVlan;
}

bool IsMpls(uint16_t type) {
  return type == kEtherTypeMpls || type == kEtherTypeMplsMulticast;
}

// Walks the headers of one frame and writes what it finds into the record.
class FrameParser {
 public:
  FrameParser(std::span<const uint8_t> frame, api8::Packet& packet)
      : frame_(frame), packet_(packet) {}

  void Parse() {
    // Too short for an Ethernet header: the whole frame becomes payload and the address and type
    // fields keep their defaults.
    if (frame_.size() < kEthernetHeaderSize) {
      SetPayload(0, frame_.size());
      return;
    }
    std::copy_n(frame_.begin(), 6, packet_.destination.mac.begin());
    std::copy_n(frame_.begin() + 6, 6, packet_.source.mac.begin());
    size_t position = kEthernetHeaderSize;
    uint16_t type = Be16(position - 2);
    // Each tag holds two bytes of tag control and then the next type. With one tag, position goes
    // from 14 to 18 and the type is read at 16. A cut tag ends the loop with the tag's own type
    // left in `type`.
    while (IsTag(type) && Fits(position, kTagSize)) {
      type = Be16(position + 2);
      position += kTagSize;
    }
    if (type < kFirstEtherType) {
      ReadLlc(position, type);
      return;
    }
    // SkipMplsLabels moves `position` even when it returns false; the record then keeps the MPLS
    // type, with l3Offset behind the labels that were skipped.
    if (IsMpls(type) && SkipMplsLabels(position)) {
      type = kEtherTypeIpv4;
    }
    packet_.etherType = type;
    packet_.l3Offset = Offset(position);
    if (type == kEtherTypeIpv4) {
      ReadIpv4(position);
    } else {
      SetPayload(position, frame_.size());
    }
  }

 private:
  bool Fits(size_t at, size_t count) const {
    // Compares by subtraction after checking `at`, so a large count cannot overflow the sum.
    return at <= frame_.size() && count <= frame_.size() - at;
  }
  // Does no bounds check; callers must have made sure that both bytes are in the frame.
  uint16_t Be16(size_t at) const { return static_cast<uint16_t>(frame_[at] << 8 | frame_[at + 1]); }
  static uint32_t Offset(size_t at) { return static_cast<uint32_t>(at); }

  void SetPayload(size_t begin, size_t end) {
    packet_.payloadBegin = Offset(begin);
    packet_.payloadEnd = Offset(end);
  }
  // Adds to the bits already set, because the IPv4 and TCP steps both contribute flags to the same
  // value.
  void AddFlags(uint32_t bits) { packet_.packetFlags.SetValue(packet_.packetFlags.Value() | bits); }

  // Moves `position` behind the label stack; true when an IPv4 header follows its bottom label.
  bool SkipMplsLabels(size_t& position) const {
    while (Fits(position, kMplsLabelSize)) {
      // The lowest bit of a label's third byte marks the bottom of the stack.
      const bool bottom = (frame_[position + 2] & 1u) != 0;
      position += kMplsLabelSize;
      if (bottom) {
        // MPLS does not name its content, so the version nibble decides whether IPv4 follows.
        return Fits(position, 1) && frame_[position] >> 4 == 4;
      }
    }
    return false;
  }

  void ReadLlc(size_t position, uint16_t length) {
    packet_.etherType = 0;
    packet_.l3Offset = Offset(position);
    // The length field cuts off Ethernet padding: length 38 at position 14 ends at 52, even in a
    // 60-byte frame.
    const size_t end = std::min(position + length, frame_.size());
    size_t begin = position;
    if (end - position >= 3) {
      // Unnumbered frames (control bits 11) have a one-byte control field, the others two.
      const size_t headerSize = (frame_[position + 2] & 3u) == 3u ? 3 : 4;
      begin = std::min(position + headerSize, end);
    }
    SetPayload(begin, end);
  }

  void ReadIpv4(size_t l3) {
    if (!Fits(l3, kIpv4MinHeaderSize) || frame_[l3] >> 4 != 4) {
      SetPayload(l3, frame_.size());
      return;
    }
    // The low nibble counts 32-bit words: 0x45 gives 5 * 4 = 20 bytes. Values below 5 are
    // malformed.
    const size_t headerSize = size_t{frame_[l3] & 0x0Fu} * 4;
    if (headerSize < kIpv4MinHeaderSize || !Fits(l3, headerSize)) {
      SetPayload(l3, frame_.size());
      return;
    }
    packet_.ipProtocol = frame_[l3 + 9];
    const uint8_t flags = frame_[l3 + 6];
    AddFlags(((flags & 0x80u) ? PacketFlags::kIpReserved : 0) |
             ((flags & 0x40u) ? PacketFlags::kIpDontFragment : 0) |
             ((flags & 0x20u) ? PacketFlags::kIpMoreFragments : 0));
    // A total length below the header (as in segmentation-offloaded captures) leaves the frame
    // end as the packet end.
    const size_t totalLength = Be16(l3 + 2);
    // Drops padding behind the packet: a total length of 40 at offset 14 ends at 54 in a 60-byte
    // frame. Either way `end` is not below l4, which the subtractions in ReadTcp and ReadUdp
    // depend on.
    const size_t end =
        totalLength >= headerSize ? std::min(l3 + totalLength, frame_.size()) : frame_.size();
    const size_t l4 = l3 + headerSize;
    // Only the fragment with offset 0 carries the transport header; in later ones the bytes at l4
    // are data and must not be read as ports.
    const bool laterFragment = (Be16(l3 + 6) & 0x1FFFu) != 0;
    if (laterFragment) {
      SetPayload(l4, end);
    } else if (packet_.ipProtocol == kIpProtocolTcp) {
      ReadTcp(l4, end);
    } else if (packet_.ipProtocol == kIpProtocolUdp) {
      ReadUdp(l4, end);
    } else {
      SetPayload(l4, end);
    }
  }

  void ReadPorts(size_t l4) {
    packet_.source.port = Be16(l4);
    packet_.destination.port = Be16(l4 + 2);
  }

  void ReadTcp(size_t l4, size_t end) {
    if (end - l4 < kTcpMinHeaderSize) {
      SetPayload(l4, end);
      return;
    }
    ReadPorts(l4);
    const size_t dataOffset = frame_[l4 + 12] >> 4;
    AddFlags(api8::PacketFlagsFromTcpHeader(frame_[l4 + 13]) |
             (dataOffset > 5 ? PacketFlags::kTcpOptions : 0));
    // A data offset of 8 gives 32 header bytes, 12 of them options. Offsets below 5 count as the
    // 20-byte minimum, and a header reaching past `end` leaves an empty payload.
    const size_t headerSize = std::max(dataOffset * 4, kTcpMinHeaderSize);
    SetPayload(std::min(l4 + headerSize, end), end);
  }

  void ReadUdp(size_t l4, size_t end) {
    if (end - l4 < kUdpHeaderSize) {
      SetPayload(l4, end);
      return;
    }
    ReadPorts(l4);
    const size_t length = Be16(l4 + 4);
    // A length below 8 cannot be a real datagram length, so the IP end is used instead; a larger
    // one may only shorten the payload.
    const size_t udpEnd = length >= kUdpHeaderSize ? std::min(l4 + length, end) : end;
    SetPayload(l4 + kUdpHeaderSize, udpEnd);
  }

  std::span<const uint8_t> frame_;
  api8::Packet& packet_;
};

}  // namespace

api8::Packet HostPacket(std::span<const uint8_t> frame, uint64_t timestampUs) {
  api8::Packet packet;
  packet.frameLength = frame.size();
  packet.frameData = frame.data();
  packet.timestampUs = timestampUs;
  packet.l2Offset = 0;
  packet.l2End = static_cast<uint32_t>(frame.size());
  FrameParser(frame, packet).Parse();
  return packet;
}

// The record refers to frame.bytes without copying, so `frame` must stay alive and unchanged while
// it is used.
api8::Packet HostPacket(const CapturedFrame& frame) {
  return HostPacket(frame.bytes, frame.timestampUs);
}

}  // namespace asset_discovery::host

#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

// The frame record a host passes to IScanner::Scan. Hosts are compiled apart from the engine, so
// every offset and width below is part of the binary interface. The fields the engine does not
// read belong to the host; they keep neutral names after their offsets.
namespace asset_discovery::api8 {

static_assert(std::endian::native == std::endian::little, "the record is little-endian");
static_assert(sizeof(void*) == 8, "the record holds a 64-bit pointer");

#pragma pack(push, 1)

struct PacketEndpoint {
  std::array<uint8_t, 6> mac{};  // wire order, first byte first
  uint16_t port = 0;             // host byte order; TCP and UDP only
};

// 24 flag bits: bit i is bit i of the little-endian number formed by the three bytes.
struct PacketFlags {
  static constexpr uint32_t kIpReserved = 1u << 0;
  static constexpr uint32_t kIpDontFragment = 1u << 1;
  static constexpr uint32_t kIpMoreFragments = 1u << 2;
  static constexpr uint32_t kTcpCwr = 1u << 3;
  static constexpr uint32_t kTcpEce = 1u << 4;
  static constexpr uint32_t kTcpUrg = 1u << 5;
  static constexpr uint32_t kTcpAck = 1u << 6;
  static constexpr uint32_t kTcpPsh = 1u << 7;
  static constexpr uint32_t kTcpRst = 1u << 8;
  static constexpr uint32_t kTcpSyn = 1u << 9;
  static constexpr uint32_t kTcpFin = 1u << 10;
  static constexpr uint32_t kTcpOptions = 1u << 11;  // the TCP header carries options
  static constexpr uint32_t kSkip = 1u << 14;        // not scanned, unless kForceScan is set
  static constexpr uint32_t kForceScan = 1u << 17;   // scanned in spite of kSkip
  static constexpr uint32_t kVendorOnly = 1u << 18;  // only the vendor lookup runs
  static constexpr uint32_t kAll = 0xFFFFFF;

  std::array<uint8_t, 3> bytes{};

  constexpr uint32_t Value() const {
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16;
  }
  // Bits above 23 are dropped.
  constexpr void SetValue(uint32_t value) {
    bytes = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value >> 16)};
  }
  // True when every bit of `mask` is set.
  constexpr bool Has(uint32_t mask) const { return (Value() & mask) == mask; }
};

struct Packet {
  uint64_t frameLength = 0;            // captured bytes at frameData
  const uint8_t* frameData = nullptr;  // starts with the Ethernet header
  uint64_t timestampUs = 0;
  PacketEndpoint source;
  PacketEndpoint destination;
  std::array<uint8_t, 8> hostData40{};
  uint16_t etherType = 0;  // host byte order; 0 for an 802.3 length frame
  uint8_t ipProtocol = 0;
  std::array<uint8_t, 2> hostData51{};
  std::array<uint8_t, 8> hostData53{};  // added in API 3; zero from older hosts
  PacketFlags packetFlags;
  std::array<uint8_t, 16> hostData64{};
  std::array<uint8_t, 8> hostData80{};
  uint8_t hostBool88 = 0;  // a boolean byte
  std::array<uint8_t, 3> padding89{};
  uint32_t l2Offset = 0;  // the Ethernet header
  uint32_t l3Offset = 0;  // the layer-3 header (the LLC header of an 802.3 frame)
  uint32_t l2End = 0;     // end (exclusive) of the region the LLC header walk reads
  uint32_t hostOffset104 = 0;
  uint32_t hostOffset108 = 0;
  uint32_t payloadBegin = 0;
  uint32_t payloadEnd = 0;  // exclusive
};

#pragma pack(pop)

static_assert(sizeof(PacketEndpoint) == 8);
static_assert(offsetof(PacketEndpoint, mac) == 0);
static_assert(offsetof(PacketEndpoint, port) == 6);
static_assert(sizeof(PacketFlags) == 3);

static_assert(sizeof(Packet) == 120);
static_assert(offsetof(Packet, frameLength) == 0);
static_assert(offsetof(Packet, frameData) == 8);
static_assert(offsetof(Packet, timestampUs) == 16);
static_assert(offsetof(Packet, source) == 24);
static_assert(offsetof(Packet, destination) == 32);
static_assert(offsetof(Packet, hostData40) == 40);
static_assert(offsetof(Packet, etherType) == 48);
static_assert(offsetof(Packet, ipProtocol) == 50);
static_assert(offsetof(Packet, hostData51) == 51);
static_assert(offsetof(Packet, hostData53) == 53);
static_assert(offsetof(Packet, packetFlags) == 61);
static_assert(offsetof(Packet, hostData64) == 64);
static_assert(offsetof(Packet, hostData80) == 80);
static_assert(offsetof(Packet, hostBool88) == 88);
static_assert(offsetof(Packet, padding89) == 89);
static_assert(offsetof(Packet, l2Offset) == 92);
static_assert(offsetof(Packet, l3Offset) == 96);
static_assert(offsetof(Packet, l2End) == 100);
static_assert(offsetof(Packet, hostOffset104) == 104);
static_assert(offsetof(Packet, hostOffset108) == 108);
static_assert(offsetof(Packet, payloadBegin) == 112);
static_assert(offsetof(Packet, payloadEnd) == 116);

// The TCP header's flag byte (CWR 0x80 .. FIN 0x01) as packet flag bits 3 to 10, and back.
// The two orders are mirror images: header bit k is packet bit 10 - k.
constexpr uint32_t PacketFlagsFromTcpHeader(uint8_t tcpFlags) {
  uint32_t bits = 0;
  for (int k = 0; k < 8; ++k) {
    if ((tcpFlags >> k) & 1u) {
      bits |= 1u << (10 - k);
    }
  }
  return bits;
}

constexpr uint8_t TcpHeaderFlagsOf(PacketFlags flags) {
  const uint32_t value = flags.Value();
  uint8_t tcpFlags = 0;
  for (int k = 0; k < 8; ++k) {
    if ((value >> (10 - k)) & 1u) {
      tcpFlags = static_cast<uint8_t>(tcpFlags | 1u << k);
    }
  }
  return tcpFlags;
}

static_assert(PacketFlagsFromTcpHeader(0x02) == PacketFlags::kTcpSyn);
static_assert(PacketFlagsFromTcpHeader(0x80) == PacketFlags::kTcpCwr);

}  // namespace asset_discovery::api8

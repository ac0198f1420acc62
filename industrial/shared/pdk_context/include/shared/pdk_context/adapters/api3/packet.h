#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/pdk_context/adapters/api8/packet.h"

// The frame record of API 3 to 6: the API-8 layout up to the boolean byte, then one byte of
// padding and 16-bit layer offsets. Every offset and width is part of the binary interface; the
// fields the engine does not read keep neutral names after their offsets.
namespace asset_discovery::api3 {

using api8::PacketEndpoint;
using api8::PacketFlags;

#pragma pack(push, 1)

struct Packet {
  uint64_t frameLength = 0;
  const uint8_t* frameData = nullptr;
  uint64_t timestampUs = 0;
  PacketEndpoint source;
  PacketEndpoint destination;
  std::array<uint8_t, 8> hostData40{};
  uint16_t etherType = 0;
  uint8_t ipProtocol = 0;
  std::array<uint8_t, 2> hostData51{};
  std::array<uint8_t, 8> hostData53{};  // added in API 3
  PacketFlags packetFlags;
  std::array<uint8_t, 16> hostData64{};
  std::array<uint8_t, 8> hostData80{};
  uint8_t hostBool88 = 0;  // a boolean byte
  uint8_t padding89 = 0;
  uint16_t l2Offset = 0;
  uint16_t l3Offset = 0;
  uint16_t l2End = 0;
  uint16_t hostOffset96 = 0;
  uint16_t hostOffset98 = 0;
  uint16_t payloadBegin = 0;
  uint16_t payloadEnd = 0;
};

#pragma pack(pop)

static_assert(sizeof(Packet) == 104);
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
static_assert(offsetof(Packet, l2Offset) == 90);
static_assert(offsetof(Packet, l3Offset) == 92);
static_assert(offsetof(Packet, l2End) == 94);
static_assert(offsetof(Packet, hostOffset96) == 96);
static_assert(offsetof(Packet, hostOffset98) == 98);
static_assert(offsetof(Packet, payloadBegin) == 100);
static_assert(offsetof(Packet, payloadEnd) == 102);

}  // namespace asset_discovery::api3

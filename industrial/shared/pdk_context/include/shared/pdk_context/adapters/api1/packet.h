#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/pdk_context/adapters/api8/packet.h"

// The frame record of API 1 and 2: the API-8 fields without the 8 bytes at 53 that API 3 added,
// and with 16-bit layer offsets. Every offset and width is part of the binary interface; the
// fields the engine does not read keep neutral names after their offsets.
namespace asset_discovery::api1 {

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
  PacketFlags packetFlags;
  std::array<uint8_t, 16> hostData56{};
  std::array<uint8_t, 8> hostData72{};
  uint8_t hostBool80 = 0;  // a boolean byte
  uint8_t padding81 = 0;
  uint16_t l2Offset = 0;
  uint16_t l3Offset = 0;
  uint16_t l2End = 0;
  uint16_t hostOffset88 = 0;
  uint16_t hostOffset90 = 0;
  uint16_t payloadBegin = 0;
  uint16_t payloadEnd = 0;
};

#pragma pack(pop)

static_assert(sizeof(Packet) == 96);
static_assert(offsetof(Packet, frameLength) == 0);
static_assert(offsetof(Packet, frameData) == 8);
static_assert(offsetof(Packet, timestampUs) == 16);
static_assert(offsetof(Packet, source) == 24);
static_assert(offsetof(Packet, destination) == 32);
static_assert(offsetof(Packet, hostData40) == 40);
static_assert(offsetof(Packet, etherType) == 48);
static_assert(offsetof(Packet, ipProtocol) == 50);
static_assert(offsetof(Packet, hostData51) == 51);
static_assert(offsetof(Packet, packetFlags) == 53);
static_assert(offsetof(Packet, hostData56) == 56);
static_assert(offsetof(Packet, hostData72) == 72);
static_assert(offsetof(Packet, hostBool80) == 80);
static_assert(offsetof(Packet, padding81) == 81);
static_assert(offsetof(Packet, l2Offset) == 82);
static_assert(offsetof(Packet, l3Offset) == 84);
static_assert(offsetof(Packet, l2End) == 86);
static_assert(offsetof(Packet, hostOffset88) == 88);
static_assert(offsetof(Packet, hostOffset90) == 90);
static_assert(offsetof(Packet, payloadBegin) == 92);
static_assert(offsetof(Packet, payloadEnd) == 94);

}  // namespace asset_discovery::api1

#pragma once

#include <cstdint>
#include <type_traits>

#include "shared/pdk_context/adapters/api8/packet.h"
#include "shared/pdk_context/adapters/api_versions.h"

namespace asset_discovery::test {

// `packet` in the record layout of API `Version`, as a host of that version fills it. The layer
// offsets must fit 16 bits below API 7.
template <unsigned Version>
typename industrial_pdk::AssetDiscoveryApi<Version>::Packet InLayoutOf(const api8::Packet& packet) {
  using Packet = typename industrial_pdk::AssetDiscoveryApi<Version>::Packet;
  if constexpr (std::is_same_v<Packet, api8::Packet>) {
    return packet;
  } else {
    Packet older;
    older.frameLength = packet.frameLength;
    older.frameData = packet.frameData;
    older.timestampUs = packet.timestampUs;
    older.source = packet.source;
    older.destination = packet.destination;
    older.etherType = packet.etherType;
    older.ipProtocol = packet.ipProtocol;
    older.packetFlags = packet.packetFlags;
    older.l2Offset = static_cast<uint16_t>(packet.l2Offset);
    older.l3Offset = static_cast<uint16_t>(packet.l3Offset);
    older.l2End = static_cast<uint16_t>(packet.l2End);
    older.payloadBegin = static_cast<uint16_t>(packet.payloadBegin);
    older.payloadEnd = static_cast<uint16_t>(packet.payloadEnd);
    return older;
  }
}

}  // namespace asset_discovery::test

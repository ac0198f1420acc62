#pragma once

#include <cstdint>

#include "shared/pdk_context/adapters/api_versions.h"

// How a scanner proxy turns the frame record of its version into the record of the next newer
// one. Fields are copied one by one, so padding never travels; the boolean byte, which older hosts
// may fill with any value, is normalised to 0 or 1 on every step towards a newer version.
namespace industrial_pdk {

namespace detail {

constexpr uint8_t NormalisedBool(uint8_t value) {
  return value == 1 ? 1 : 0;
}

// Offsets 0 to 52 are the same in every layout.
template <typename To, typename From>
To WithLeadingFields(const From& from) {
  To to;
  to.frameLength = from.frameLength;
  to.frameData = from.frameData;
  to.timestampUs = from.timestampUs;
  to.source = from.source;
  to.destination = from.destination;
  to.hostData40 = from.hostData40;
  to.etherType = from.etherType;
  to.ipProtocol = from.ipProtocol;
  to.hostData51 = from.hostData51;
  return to;
}

// Offsets 53 to 87 are the same from API 3 on.
template <typename To, typename From>
void CopyFieldsFromApi3(const From& from, To& to) {
  to.hostData53 = from.hostData53;
  to.packetFlags = from.packetFlags;
  to.hostData64 = from.hostData64;
  to.hostData80 = from.hostData80;
}

// The layer offsets, in order, from any layout to any other: 16-bit ones widen without sign.
template <typename To, typename From>
void CopyLayerOffsets(const From& from, To& to) {
  to.l2Offset = from.l2Offset;
  to.l3Offset = from.l3Offset;
  to.l2End = from.l2End;
  to.payloadBegin = from.payloadBegin;
  to.payloadEnd = from.payloadEnd;
}

// API 1 to 2.
inline asset_discovery::api1::Packet NormalisedCopy(const asset_discovery::api1::Packet& from) {
  auto to = WithLeadingFields<asset_discovery::api1::Packet>(from);
  to.packetFlags = from.packetFlags;
  to.hostData56 = from.hostData56;
  to.hostData72 = from.hostData72;
  to.hostBool80 = NormalisedBool(from.hostBool80);
  CopyLayerOffsets(from, to);
  to.hostOffset88 = from.hostOffset88;
  to.hostOffset90 = from.hostOffset90;
  return to;
}

// API 2 to 3: the 8 bytes that API 3 added stay zero, every later field moves 8 bytes on.
inline asset_discovery::api3::Packet ToApi3Layout(const asset_discovery::api1::Packet& from) {
  auto to = WithLeadingFields<asset_discovery::api3::Packet>(from);
  to.packetFlags = from.packetFlags;
  to.hostData64 = from.hostData56;
  to.hostData80 = from.hostData72;
  to.hostBool88 = NormalisedBool(from.hostBool80);
  CopyLayerOffsets(from, to);
  to.hostOffset96 = from.hostOffset88;
  to.hostOffset98 = from.hostOffset90;
  return to;
}

// API 3 to 4, 4 to 5 and 5 to 6.
inline asset_discovery::api3::Packet NormalisedCopy(const asset_discovery::api3::Packet& from) {
  auto to = WithLeadingFields<asset_discovery::api3::Packet>(from);
  CopyFieldsFromApi3(from, to);
  to.hostBool88 = NormalisedBool(from.hostBool88);
  CopyLayerOffsets(from, to);
  to.hostOffset96 = from.hostOffset96;
  to.hostOffset98 = from.hostOffset98;
  return to;
}

// API 6 to 7: the layer offsets widen to 32 bits.
inline asset_discovery::api8::Packet ToApi7Layout(const asset_discovery::api3::Packet& from) {
  auto to = WithLeadingFields<asset_discovery::api8::Packet>(from);
  CopyFieldsFromApi3(from, to);
  to.hostBool88 = NormalisedBool(from.hostBool88);
  CopyLayerOffsets(from, to);
  to.hostOffset104 = from.hostOffset96;
  to.hostOffset108 = from.hostOffset98;
  return to;
}

// API 8 to 8: the boolean byte as it stands.
inline asset_discovery::api8::Packet FieldCopy(const asset_discovery::api8::Packet& from) {
  auto to = WithLeadingFields<asset_discovery::api8::Packet>(from);
  CopyFieldsFromApi3(from, to);
  to.hostBool88 = from.hostBool88;
  CopyLayerOffsets(from, to);
  to.hostOffset104 = from.hostOffset104;
  to.hostOffset108 = from.hostOffset108;
  return to;
}

// API 7 to 8.
inline asset_discovery::api8::Packet NormalisedCopy(const asset_discovery::api8::Packet& from) {
  auto to = FieldCopy(from);
  to.hostBool88 = NormalisedBool(from.hostBool88);
  return to;
}

}  // namespace detail

// The record that the scanner proxy of version `Version` hands to the scanner it wraps: the record
// of the next newer version, or for version 8 a copy in the same layout.
template <unsigned Version>
typename AssetDiscoveryApi<NewerApiVersion(Version)>::Packet TranslatePacket(
    const typename AssetDiscoveryApi<Version>::Packet& packet) {
  if constexpr (Version == 2) {
    return detail::ToApi3Layout(packet);
  } else if constexpr (Version == 6) {
    return detail::ToApi7Layout(packet);
  } else if constexpr (Version == kNewestApiVersion) {
    return detail::FieldCopy(packet);
  } else {
    return detail::NormalisedCopy(packet);
  }
}

}  // namespace industrial_pdk

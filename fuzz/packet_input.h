#pragma once

// The input of the packets target: a fixed-size record of the Packet fields a host fills,
// followed by the frame. Decoding keeps every offset inside the frame, as a host does:
// payloadBegin <= payloadEnd <= frameLength, l2Offset <= l2End <= frameLength and
// l3Offset <= frameLength. Seeds are written with EncodePacketInput.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "shared/pdk_context/adapters/api8/packet.h"

namespace asset_discovery::fuzz {

// flags 3, EtherType 2, IP protocol 1, two endpoints 8 each, time stamp 8, five offsets 2 each.
inline constexpr std::size_t kPacketFieldsSize = 3 + 2 + 1 + 8 + 8 + 8 + 5 * 2;

namespace packet_input_detail {

class Reader {
 public:
  explicit Reader(const uint8_t* data) : data_(data) {}
  template <typename T>
  T Take() {
    T value;
    std::memcpy(&value, data_ + at_, sizeof(T));
    at_ += sizeof(T);
    return value;
  }

 private:
  const uint8_t* data_;
  std::size_t at_ = 0;
};

template <typename T>
void Put(std::vector<uint8_t>& out, const T& value) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
  out.insert(out.end(), bytes, bytes + sizeof(T));
}

// An offset of the record brought inside a frame of `length` bytes.
inline uint32_t Inside(uint16_t offset, uint64_t length) {
  return static_cast<uint32_t>(offset % (length + 1));
}

}  // namespace packet_input_detail

// False when `size` is too small for the record. The packet points into `data`.
inline bool DecodePacketInput(const uint8_t* data, std::size_t size, api8::Packet& packet) {
  using namespace packet_input_detail;
  if (size < kPacketFieldsSize) {
    return false;
  }
  Reader in(data);
  packet = api8::Packet{};
  packet.frameLength = size - kPacketFieldsSize;
  packet.frameData = data + kPacketFieldsSize;
  packet.packetFlags.bytes = in.Take<std::array<uint8_t, 3>>();
  packet.etherType = in.Take<uint16_t>();
  packet.ipProtocol = in.Take<uint8_t>();
  packet.source = in.Take<api8::PacketEndpoint>();
  packet.destination = in.Take<api8::PacketEndpoint>();
  packet.timestampUs = in.Take<uint64_t>();
  const uint64_t length = packet.frameLength;
  const uint32_t l2a = Inside(in.Take<uint16_t>(), length);
  const uint32_t l2b = Inside(in.Take<uint16_t>(), length);
  packet.l2Offset = std::min(l2a, l2b);
  packet.l2End = std::max(l2a, l2b);
  packet.l3Offset = Inside(in.Take<uint16_t>(), length);
  const uint32_t payloadA = Inside(in.Take<uint16_t>(), length);
  const uint32_t payloadB = Inside(in.Take<uint16_t>(), length);
  packet.payloadBegin = std::min(payloadA, payloadB);
  packet.payloadEnd = std::max(payloadA, payloadB);
  return true;
}

// The input that decodes to `packet` over `frame` (offsets above 65535 do not survive).
inline std::vector<uint8_t> EncodePacketInput(const api8::Packet& packet,
                                              std::span<const uint8_t> frame) {
  using namespace packet_input_detail;
  std::vector<uint8_t> out;
  Put(out, packet.packetFlags.bytes);
  Put(out, packet.etherType);
  Put(out, packet.ipProtocol);
  Put(out, packet.source);
  Put(out, packet.destination);
  Put(out, packet.timestampUs);
  for (const uint32_t offset :
       {packet.l2Offset, packet.l2End, packet.l3Offset, packet.payloadBegin, packet.payloadEnd}) {
    Put(out, static_cast<uint16_t>(offset));
  }
  out.insert(out.end(), frame.begin(), frame.end());
  return out;
}

}  // namespace asset_discovery::fuzz

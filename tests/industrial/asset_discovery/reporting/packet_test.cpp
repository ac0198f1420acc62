/*
 * Checks that Packet keeps the exact byte layout a host writes, by moving whole memory images in
 * and out of it. The layout tests fill or read bytes at fixed offsets and compare them with the
 * named fields, so moving or resizing one of those fields fails here. The flag tests treat three
 * bytes as one number, low byte first. They also check how the flag byte of a TCP header maps to
 * its place in that number and back.
 */
#include "shared/pdk_context/adapters/api8/packet.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

namespace asset_discovery::api8 {
namespace {

using Image = std::array<uint8_t, sizeof(Packet)>;

// Takes the object representation, so the result shows what a host would see at each offset. The
// memcpy in both directions needs Packet to be trivially copyable.
Image ImageOf(const Packet& packet) {
  Image image;
  std::memcpy(image.data(), &packet, sizeof(packet));
  return image;
}

Packet FromImage(const Image& image) {
  Packet packet;
  std::memcpy(&packet, image.data(), sizeof(packet));
  return packet;
}

// Writes sizeof(T) bytes, lowest first: 502 is 0x01F6, so offset 30 gets 0xF6 and offset 31 gets
// 0x01. The value is widened to 64 bits before the shift. The index is unchecked, so offset plus
// sizeof(T) must stay within the image.
template <typename T>
void PutLittleEndian(Image& image, size_t offset, T value) {
  for (size_t i = 0; i < sizeof(T); ++i) {
    image[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
  }
}

// A host writes the record byte by byte; every field the engine reads must come from its place.
TEST(PacketLayoutTest, ReadsEveryEngineFieldFromItsBytes) {
  static const uint8_t frame[4] = {};
  Image image{};
  // All eight bytes differ, so a swapped or shifted read gives another number.
  PutLittleEndian(image, 0, uint64_t{0x0102030405060708});
  // Only the address is compared later; the frame's contents play no part. The next field starts
  // at 16, which leaves eight bytes for the pointer.
  PutLittleEndian(image, 8, reinterpret_cast<uintptr_t>(frame));
  PutLittleEndian(image, 16, uint64_t{1'700'000'000'123'456});
  const uint8_t sourceMac[6] = {0x00, 0x1B, 0x1B, 0xAA, 0xBB, 0xCC};
  const uint8_t destinationMac[6] = {0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC};
  // A MAC address is copied as it stands, while the port behind it goes in low byte first. Each
  // endpoint thus fills eight bytes: 24 to 31 for the source, 32 to 39 for the destination.
  std::memcpy(&image[24], sourceMac, 6);
  PutLittleEndian(image, 30, uint16_t{502});
  std::memcpy(&image[32], destinationMac, 6);
  PutLittleEndian(image, 38, uint16_t{49152});
  PutLittleEndian(image, 48, uint16_t{0x88CC});
  image[50] = 17;
  // The three flag bytes start at an odd offset and combine as 0x12 + (0x34 << 8) + (0x56 << 16) =
  // 0x563412.
  image[61] = 0x12;
  image[62] = 0x34;
  image[63] = 0x56;
  PutLittleEndian(image, 92, uint32_t{4});
  // Values above 0xFFFF show that the offsets are read at full width and not cut to 16 bits.
  PutLittleEndian(image, 96, uint32_t{0x00010012});
  PutLittleEndian(image, 100, uint32_t{0x00020000});
  PutLittleEndian(image, 112, uint32_t{0x00030040});
  PutLittleEndian(image, 116, uint32_t{0xFFFFFFFE});

  const Packet packet = FromImage(image);
  EXPECT_EQ(packet.frameLength, 0x0102030405060708u);
  EXPECT_EQ(packet.frameData, frame);
  EXPECT_EQ(packet.timestampUs, 1'700'000'000'123'456u);
  EXPECT_EQ(packet.source.mac, (std::array<uint8_t, 6>{0x00, 0x1B, 0x1B, 0xAA, 0xBB, 0xCC}));
  EXPECT_EQ(packet.source.port, 502);
  EXPECT_EQ(packet.destination.mac, (std::array<uint8_t, 6>{0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC}));
  EXPECT_EQ(packet.destination.port, 49152);
  EXPECT_EQ(packet.etherType, 0x88CC);
  EXPECT_EQ(packet.ipProtocol, 17);
  EXPECT_EQ(packet.packetFlags.Value(), 0x563412u);
  EXPECT_EQ(packet.l2Offset, 4u);
  EXPECT_EQ(packet.l3Offset, 0x00010012u);
  EXPECT_EQ(packet.l2End, 0x00020000u);
  EXPECT_EQ(packet.payloadBegin, 0x00030040u);
  EXPECT_EQ(packet.payloadEnd, 0xFFFFFFFEu);
}

TEST(PacketLayoutTest, EndpointPortIsHostOrderAndMacWireOrder) {
  Packet packet;
  packet.source.mac = {0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  packet.source.port = 443;
  const Image image = ImageOf(packet);
  // Covers just the source endpoint, the only bytes this test has set. Port 443 is 0x01BB, hence
  // 0xBB before 0x01.
  EXPECT_EQ(std::vector<uint8_t>(image.begin() + 24, image.begin() + 32),
            (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF, 0xBB, 0x01}));
}

// The fields the engine does not read still travel with the record, byte for byte.
TEST(PacketLayoutTest, HostFieldsSurviveACopy) {
  Image image;
  for (size_t i = 0; i < image.size(); ++i) {
    // Gives 1, 8, 15 and so on modulo 256. As 7 is odd, values repeat only after 256 bytes, so
    // neighbouring bytes that trade places are noticed.
    image[i] = static_cast<uint8_t>(i * 7 + 1);
  }
  const Packet copy = FromImage(image);
  EXPECT_EQ(ImageOf(copy), image);
}

// One pair serves both directions: bytes to number and number to bytes.
struct FlagBytesCase {
  std::array<uint8_t, 3> bytes;
  uint32_t value;
};

class PacketFlagsBytesTest : public testing::TestWithParam<FlagBytesCase> {};

TEST_P(PacketFlagsBytesTest, BytesFormALittleEndianNumber) {
  PacketFlags flags;
  flags.bytes = GetParam().bytes;
  EXPECT_EQ(flags.Value(), GetParam().value);

  PacketFlags written;
  written.SetValue(GetParam().value);
  EXPECT_EQ(written.bytes, GetParam().bytes);
}

// The bytes pin the bit numbers: {0x00, 0x40, 0x02} is 0x024000, bits 14 and 17, and 0x08 in the
// second byte is bit 11. Bit 23 is the highest that three bytes can hold.
INSTANTIATE_TEST_SUITE_P(
    Cases, PacketFlagsBytesTest,
    testing::Values(FlagBytesCase{{0x00, 0x40, 0x02}, PacketFlags::kSkip | PacketFlags::kForceScan},
                    FlagBytesCase{{0x00, 0x00, 0x04}, PacketFlags::kVendorOnly},
                    FlagBytesCase{{0x07, 0x00, 0x00},
                                  PacketFlags::kIpReserved | PacketFlags::kIpDontFragment |
                                      PacketFlags::kIpMoreFragments},
                    FlagBytesCase{{0x00, 0x08, 0x00}, PacketFlags::kTcpOptions},
                    FlagBytesCase{{0x00, 0x00, 0x80}, 1u << 23},
                    FlagBytesCase{{0xFF, 0xFF, 0xFF}, PacketFlags::kAll}));

// Of 0xFF000001 only the low 24 bits fit, which leaves 1.
TEST(PacketFlagsTest, SetValueDropsBitsAbove23) {
  PacketFlags flags;
  flags.SetValue(0xFF000001);
  EXPECT_EQ(flags.Value(), PacketFlags::kIpReserved);
}

TEST(PacketFlagsTest, HasNeedsEveryBitOfTheMask) {
  PacketFlags flags;
  flags.SetValue(PacketFlags::kTcpSyn | PacketFlags::kTcpAck);
  EXPECT_TRUE(flags.Has(PacketFlags::kTcpSyn));
  EXPECT_TRUE(flags.Has(PacketFlags::kTcpSyn | PacketFlags::kTcpAck));
  EXPECT_FALSE(flags.Has(PacketFlags::kTcpSyn | PacketFlags::kTcpFin));
}

struct TcpFlagCase {
  uint8_t header;
  uint32_t bits;
};

class TcpFlagMappingTest : public testing::TestWithParam<TcpFlagCase> {};

TEST_P(TcpFlagMappingTest, HeaderByteMapsToFlagBitsAndBack) {
  EXPECT_EQ(PacketFlagsFromTcpHeader(GetParam().header), GetParam().bits);
  PacketFlags flags;
  // Adds one flag just above the TCP bits and one below them, which the way back to the header
  // byte must ignore.
  flags.SetValue(GetParam().bits | PacketFlags::kTcpOptions | PacketFlags::kIpDontFragment);
  EXPECT_EQ(TcpHeaderFlagsOf(flags), GetParam().header);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TcpFlagMappingTest,
    testing::Values(
        TcpFlagCase{0x00, 0}, TcpFlagCase{0x01, PacketFlags::kTcpFin},
        TcpFlagCase{0x02, PacketFlags::kTcpSyn}, TcpFlagCase{0x04, PacketFlags::kTcpRst},
        TcpFlagCase{0x08, PacketFlags::kTcpPsh}, TcpFlagCase{0x10, PacketFlags::kTcpAck},
        TcpFlagCase{0x20, PacketFlags::kTcpUrg}, TcpFlagCase{0x40, PacketFlags::kTcpEce},
        TcpFlagCase{0x80, PacketFlags::kTcpCwr},
        TcpFlagCase{0x12, PacketFlags::kTcpSyn | PacketFlags::kTcpAck},
        TcpFlagCase{0x18, PacketFlags::kTcpPsh | PacketFlags::kTcpAck},
        TcpFlagCase{0xFF, 0xFFu << 3}));

}  // namespace
}  // namespace asset_discovery::api8

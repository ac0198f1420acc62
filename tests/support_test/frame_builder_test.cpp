/*
 * Pins the bytes that FrameBuilder produces, layer by layer, against literal values and against
 * checksums recomputed here. The helpers cut a frame into its headers by fixed offsets: 14 bytes
 * of Ethernet, 4 more for each VLAN tag, then 20 bytes of IPv4 unless options are added. The
 * checksum helpers do not use the builder's own arithmetic, so an error there can't cancel itself
 * out. The last test covers the text parsers for MAC and IPv4 addresses.
 */
#include "support/frame_builder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace asset_discovery::test {
namespace {

// The range must lie within the bytes; nothing here checks it.
Bytes Slice(const Bytes& bytes, size_t begin, size_t count) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(begin),
               bytes.begin() + static_cast<ptrdiff_t>(begin + count));
}

uint16_t Be16(const Bytes& bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// One's complement sum of 16-bit words; a correct checksum makes the covered bytes sum to 0xFFFF.
uint16_t OnesComplementSum(const Bytes& bytes, uint32_t sum = 0) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    // Even positions are the high byte of a word. A last odd byte thus counts as if a zero
    // followed it, as the Internet checksum demands.
    sum += i % 2 == 0 ? uint32_t{bytes[i]} << 8 : bytes[i];
  }
  // One fold can carry again, hence the loop: 0x1FFFF becomes 0x10000, then 0x0001.
  while (sum > 0xFFFF) {
    sum = (sum & 0xFFFF) + (sum >> 16);
  }
  return static_cast<uint16_t>(sum);
}

// Starts the sum with the IPv4 pseudo header: the protocol from byte 9, the segment length, and
// the two addresses in bytes 12 to 19. The checksum field is part of the segment, so a correct TCP
// or UDP checksum gives 0xFFFF.
uint16_t SegmentSum(const Bytes& ipHeader, const Bytes& segment) {
  uint32_t pseudo = ipHeader[9] + static_cast<uint32_t>(segment.size());
  for (size_t at = 12; at < 20; at += 2) {
    pseudo += Be16(ipHeader, at);
  }
  return OnesComplementSum(segment, pseudo);
}

TEST(FrameBuilderTest, Ipv4HeaderMatchesAKnownHeader) {
  // A well-known sample header (UDP, 115 bytes, DF, TTL 64) with checksum 0xB861.
  const Bytes frame = Ethernet()
                          .Ipv4()
                          .TotalLength(0x73)
                          .IpId(0)
                          .DontFragment()
                          .Ttl(64)
                          .IpProtocol(17)
                          .SourceIp("192.168.0.1")
                          .DestinationIp("192.168.0.199")
                          .Build();
  EXPECT_EQ(Be16(frame, 12), 0x0800);
  // TotalLength(0x73) only sets the field: no 115-byte packet is built, yet the header checksum
  // must cover the value given.
  EXPECT_EQ(Slice(frame, 14, 20),
            (Bytes{0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11,
                   0xB8, 0x61, 0xC0, 0xA8, 0x00, 0x01, 0xC0, 0xA8, 0x00, 0xC7}));
}

TEST(FrameBuilderTest, ChecksumsHoldWithOptionsAndOddPayload) {
  const Bytes frame = Ethernet()
                          .Vlan(7)
                          .Ipv4()
                          .IpOptions({0x94, 0x04, 0x00, 0x00})
                          .Tcp()
                          .Psh()
                          .Ack()
                          .TcpOptions(TcpOptionList().Nop().Nop().Timestamp(5, 6))
                          .Payload("odd")
                          .Build();
  // 14 bytes of Ethernet plus one VLAN tag of 4.
  const size_t l3 = 18;
  const Bytes ipHeader = Slice(frame, l3, 24);
  // Version 4 and a header of 6 words: 20 bytes plus 4 of options make 24.
  EXPECT_EQ(ipHeader[0], 0x46);
  EXPECT_EQ(OnesComplementSum(ipHeader), 0xFFFF);
  // The 32 bytes of TCP header are 20 fixed ones plus 12 of options: two Nop of 1 byte and a
  // timestamp of 10. The 3 payload bytes make the segment odd.
  EXPECT_EQ(Be16(ipHeader, 2), 24 + 32 + 3);
  const Bytes segment = Slice(frame, l3 + 24, frame.size() - l3 - 24);
  EXPECT_EQ(segment.size(), 32u + 3u);
  EXPECT_EQ(SegmentSum(ipHeader, segment), 0xFFFF);
}

TEST(FrameBuilderTest, UdpHeaderLengthAndChecksum) {
  // No Ipv4() call is needed: Udp() alone still yields a 20-byte IPv4 header, so the datagram
  // starts at 34.
  const Bytes frame = Ethernet().Udp().Ports(161, 50000).Payload("public").Build();
  const Bytes ipHeader = Slice(frame, 14, 20);
  const Bytes datagram = Slice(frame, 34, frame.size() - 34);
  EXPECT_EQ(ipHeader[9], 17);
  EXPECT_EQ(Be16(datagram, 0), 161);
  EXPECT_EQ(Be16(datagram, 2), 50000);
  EXPECT_EQ(Be16(datagram, 4), 8 + 6);
  // Over IPv4 a zero UDP checksum means that none was computed.
  EXPECT_NE(Be16(datagram, 6), 0);
  EXPECT_EQ(SegmentSum(ipHeader, datagram), 0xFFFF);
}

TEST(FrameBuilderTest, TcpHeaderFieldsAndOptionBytes) {
  const Bytes frame =
      Ethernet()
          .Tcp()
          .Ports(1025, 502)
          .Sequence(0x01020304)
          .AckNumber(0x0A0B0C0D)
          .Window(8192)
          .Syn()
          .Ack()
          .TcpOptions(
              TcpOptionList().Mss(1460).Nop().WindowScale(7).SackPermitted().Timestamp(1, 2).Eol())
          .Build();
  const Bytes tcp = Slice(frame, 34, frame.size() - 34);
  // Ports 1025 and 502 are 0x0401 and 0x01F6. In 0xB0 the high four bits give 11 words, and 0x12
  // is SYN (0x02) with ACK (0x10).
  EXPECT_EQ(Slice(tcp, 0, 14), (Bytes{0x04, 0x01, 0x01, 0xF6, 0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B,
                                      0x0C, 0x0D, 0xB0, 0x12}));
  EXPECT_EQ(Be16(tcp, 14), 8192);
  // 21 option bytes, padded with zeros to 24: data offset 11 words.
  EXPECT_EQ(Slice(tcp, 20, 24),
            (Bytes{0x02, 0x04, 0x05, 0xB4, 0x01, 0x03, 0x03, 0x07, 0x04, 0x02, 0x08, 0x0A,
                   0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(tcp.size(), 44u);
}

TEST(FrameBuilderTest, DataOffsetOverridesOnlyTheField) {
  const Bytes frame = Ethernet().Tcp().DataOffset(15).Build();
  // Fifteen words would claim a 60-byte TCP header, but the frame still holds 20, so that tests
  // can build headers that lie about their size.
  EXPECT_EQ(frame.size(), 14u + 20u + 20u);
  EXPECT_EQ(frame[34 + 12], 0xF0);
}

// The expected value is the 16-bit word at bytes 6 and 7 of the IPv4 header: three flag bits on
// top, then 13 bits of offset in units of 8 bytes.
struct IpFlagCase {
  FrameBuilder builder;
  uint16_t flagsAndOffset;
};

TEST(FrameBuilderTest, IpFlagsAndFragmentOffset) {
  const std::vector<IpFlagCase> cases = {
      {Ethernet().Ipv4(), 0x0000},
      {Ethernet().Ipv4().ReservedFlag(), 0x8000},
      {Ethernet().Ipv4().DontFragment(), 0x4000},
      {Ethernet().Ipv4().MoreFragments().FragmentOffset(185), 0x2000 | 185},
      {Ethernet().Ipv4().FragmentOffset(0x1FFF).DontFragment(), 0x5FFF},
  };
  for (const IpFlagCase& c : cases) {
    const Bytes frame = c.builder.Build();
    // Byte 20 of the frame is byte 6 of the IPv4 header. The last case fills the whole offset,
    // which must not spill into the flags: 0x1FFF with 0x4000 is 0x5FFF.
    EXPECT_EQ(Be16(frame, 20), c.flagsAndOffset);
    EXPECT_EQ(OnesComplementSum(Slice(frame, 14, 20)), 0xFFFF);
  }
}

TEST(FrameBuilderTest, TagsAreLaidOutOuterFirst) {
  const Bytes frame = Ethernet()
                          .Source("00:1b:1b:aa:bb:cc")
                          .Destination("ff-ff-ff-ff-ff-ff")
                          .QinQ(100, 5)
                          .Vlan(9, 6)
                          .Ipv4()
                          .Build();
  EXPECT_EQ(Slice(frame, 0, 12),
            (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x1B, 0x1B, 0xAA, 0xBB, 0xCC}));
  // QinQ gives an 0x88A8 tag with VLAN 100 and an 0x8100 tag with VLAN 5. The priority sits in the
  // top three bits, so Vlan(9, 6) is 6 << 13 | 9 = 0xC009.
  EXPECT_EQ(Slice(frame, 12, 14), (Bytes{0x88, 0xA8, 0x00, 0x64, 0x81, 0x00, 0x00, 0x05, 0x81, 0x00,
                                         0xC0, 0x09, 0x08, 0x00}));
  EXPECT_EQ(frame[26], 0x45);
}

TEST(FrameBuilderTest, MplsLabelsCarryBottomOfStackOnTheLast) {
  const Bytes frame = Ethernet().Mpls(16, 255).Mpls(0xFFFFF, 1).Udp().Build();
  // A label entry is label << 12, the bottom bit 0x100 and the TTL. Label 16 gives 0x000100FF
  // without that bit, label 0xFFFFF gives 0xFFFFF101 with it.
  EXPECT_EQ(Slice(frame, 12, 10),
            (Bytes{0x88, 0x47, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xF1, 0x01}));
  EXPECT_EQ(frame[22], 0x45);
}

TEST(FrameBuilderTest, LlcFrameHasLengthAndPadding) {
  const Bytes frame = Ethernet().Llc(0x42, 0x42).Payload(Bytes{1, 2, 3, 4}).PadTo().Build();
  ASSERT_EQ(frame.size(), 60u);
  // The length field counts the 3 LLC bytes and 4 payload bytes but not the 39 bytes of padding
  // that bring the frame to 60.
  EXPECT_EQ(Be16(frame, 12), 3 + 4);
  EXPECT_EQ(Slice(frame, 14, 7), (Bytes{0x42, 0x42, 0x03, 1, 2, 3, 4}));
  EXPECT_EQ(Slice(frame, 21, 39), Bytes(39, 0));
}

TEST(FrameBuilderTest, LlcWithTwoByteControlAndFixedLength) {
  const Bytes frame = Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0x0102).LengthField(2).Build();
  // LengthField(2) wins over the 4 LLC bytes really present, and the control value is written high
  // byte first.
  EXPECT_EQ(Slice(frame, 12, 6), (Bytes{0x00, 0x02, 0xF0, 0xF0, 0x01, 0x02}));
}

TEST(FrameBuilderTest, CdpGoesToTheMulticastAddressBehindSnap) {
  const Bytes frame = Ethernet().Cdp().Payload(Bytes{0x02, 0xB4}).Build();
  EXPECT_EQ(Slice(frame, 0, 6), Bytes(kCdpMulticastMac.begin(), kCdpMulticastMac.end()));
  // Length 10 is 3 bytes of LLC, 5 of SNAP and 2 of payload.
  EXPECT_EQ(Slice(frame, 12, 12),
            (Bytes{0x00, 0x0A, 0xAA, 0xAA, 0x03, 0x00, 0x00, 0x0C, 0x20, 0x00, 0x02, 0xB4}));
}

TEST(FrameBuilderTest, EtherTypePayloads) {
  EXPECT_EQ(Slice(Ethernet().Goose().Payload("g").Build(), 12, 3), (Bytes{0x88, 0xB8, 'g'}));
  // The VLAN tag moves the EtherType from offset 12 to 16.
  EXPECT_EQ(Slice(Ethernet().Vlan(1).Lldp().Build(), 16, 2), (Bytes{0x88, 0xCC}));
  EXPECT_EQ(Slice(Ethernet().EtherType(0x86DD).Build(), 12, 2), (Bytes{0x86, 0xDD}));
}

TEST(FrameBuilderTest, FrameWithoutTypeDoesNotBuild) {
  EXPECT_THROW(Ethernet().Payload("x").Build(), std::logic_error);
}

TEST(AddressTextTest, ParsesAndRefuses) {
  EXPECT_EQ(Mac("01:00:0C:cc:cc:cc"), kCdpMulticastMac);
  EXPECT_EQ(Ipv4Address("10.1.2.255"), 0x0A0102FFu);
  // Each text has a defect of its own. The last one is 17 characters long like a valid address, so
  // a check of the length alone would let it through.
  for (const char* bad : {"01:00:0c:cc:cc", "01:00:0c:cc:cc:cg", "01:00:0c:cc:cc:c",
                          "01.00.0c.cc.cc.cc", "0100:0c:cc:cc:cc:"}) {
    EXPECT_THROW(Mac(bad), std::invalid_argument) << bad;
  }
  for (const char* bad : {"10.1.2", "10.1.2.256", "10.1.2.3.4", "10..2.3", "a.b.c.d", ""}) {
    EXPECT_THROW(Ipv4Address(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Runs HostPacket over frames made by the frame builder and compares the resulting Packet field by
 * field with a table of expected offsets, protocol numbers, flags and ports. The table mixes
 * complete frames with ones that are cut short or carry length fields that contradict the bytes.
 * Separate tests cover the MAC addresses and the overload that takes a CapturedFrame.
 */
#include "host/host_packet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using api8::Packet;
using api8::PacketFlags;
using host::CapturedFrame;
using host::HostPacket;

// Offsets count from the start of the frame, and payloadEnd is one past the last payload byte.
// Flags and ports default to 0, so rows without them end early.
struct HostPacketCase {
  std::string name;
  Bytes frame;
  // The type behind any VLAN tags, and 0x0800 when MPLS labels lead to IPv4. It is 0 for frames
  // with a length field and for those shorter than an Ethernet header; a tag that is cut off
  // leaves its own type, 0x8100.
  uint16_t etherType;
  // Stays 0 when the IPv4 header is incomplete, even though the EtherType is known.
  uint8_t ipProtocol;
  uint32_t l3Offset;
  // For a tagged TCP frame: 14 + 4 = 18 for the IP header, plus 20 + 20 gives 58. When the TCP
  // header is cut off it falls back to 34, right after the IP header.
  uint32_t payloadBegin;
  // Follows the length field where there is one, so padding is left out: an LLC frame with length
  // 7 ends at 14 + 7 = 21. GOOSE frames count up to the frame's end, padding included. A length
  // beyond the capture stops at the last captured byte, and an IPv4 total length of 0 also means
  // the end of the frame.
  uint32_t payloadEnd;
  // The eight TCP flag bits sit three places up, so all of them set is 0xFF shifted left by 3.
  uint32_t flags = 0;
  // Stays 0 when no transport header can be read, as in a later fragment, whose bytes after the IP
  // header are all payload.
  uint16_t sourcePort = 0;
  uint16_t destinationPort = 0;
};

// Imitates a capture that stopped early: the length fields inside keep their old values. The size
// must be below the frame's length, because resize would otherwise append zeros.
Bytes Truncated(Bytes frame, size_t size) {
  frame.resize(size);
  return frame;
}

std::vector<HostPacketCase> Cases() {
  constexpr uint32_t kDf = PacketFlags::kIpDontFragment;
  constexpr uint32_t kSyn = PacketFlags::kTcpSyn;
  constexpr uint32_t kAck = PacketFlags::kTcpAck;
  constexpr uint32_t kPsh = PacketFlags::kTcpPsh;
  constexpr uint32_t kOptions = PacketFlags::kTcpOptions;
  // The options take 4 + 2 + 1 + 3 = 10 bytes. A TCP header is measured in units of 4 bytes, so
  // they are padded to 12 and the header becomes the 32 bytes expected below.
  const TcpOptionList synOptions = TcpOptionList().Mss(1460).SackPermitted().Nop().WindowScale(7);
  return {
      {"TcpSynWithOptions",
       Ethernet().Tcp().DontFragment().Syn().TcpOptions(synOptions).Ports(49152, 80).Build(),
       0x0800, 6, 14, 14 + 20 + 32, 14 + 20 + 32, kDf | kSyn | kOptions, 49152, 80},
      {"VlanTcpPayload",
       Ethernet().Vlan(5).Tcp().Psh().Ack().Ports(502, 1025).Payload("abcdef").Build(), 0x0800, 6,
       18, 18 + 40, 18 + 40 + 6, kPsh | kAck, 502, 1025},
      {"QinQUdpPaddingExcluded",
       Ethernet().QinQ(100, 5).Udp().Ports(161, 40000).Payload("x").PadTo().Build(), 0x0800, 17, 22,
       22 + 28, 22 + 28 + 1, 0, 161, 40000},
      {"Tag9100", Ethernet().Tag(0x9100, 3).Udp().Build(), 0x0800, 17, 18, 18 + 28, 18 + 28, 0,
       49152, 80},
      {"MplsToIpv4", Ethernet().Mpls(16).Mpls(17).Udp().Ports(53, 53).Payload("dns").Build(),
       0x0800, 17, 22, 22 + 28, 22 + 28 + 3, 0, 53, 53},
      {"MplsToOther", Ethernet().Mpls(16).Payload(Bytes{0x60, 0, 0, 0}).Build(), 0x8847, 0, 18, 18,
       22},
      {"AllTcpFlags", Ethernet().Tcp().TcpFlags(0xFF).ReservedFlag().MoreFragments().Build(),
       0x0800, 6, 14, 54, 54, 0xFFu << 3 | PacketFlags::kIpReserved | PacketFlags::kIpMoreFragments,
       49152, 80},
      {"IcmpBehindIpOptions",
       Ethernet().Ipv4().IpProtocol(1).IpOptions({1, 1, 1, 0}).Payload("ping").Build(), 0x0800, 1,
       14, 14 + 24, 14 + 24 + 4},
      {"LaterFragmentHasNoTcpHeader",
       Ethernet().Tcp().Syn().FragmentOffset(100).Payload("rest").Build(), 0x0800, 6, 14, 34,
       34 + 20 + 4},
      {"Ipv4LengthBeyondCapture",
       Truncated(Ethernet().Udp().Payload(std::string(100, 'u')).Build(), 60), 0x0800, 17, 14, 42,
       60, 0, 49152, 80},
      {"TcpHeaderCutOff", Truncated(Ethernet().Tcp().Syn().Build(), 14 + 20 + 10), 0x0800, 6, 14,
       34, 44},
      {"Ipv4HeaderCutOff", Truncated(Ethernet().Udp().Build(), 14 + 12), 0x0800, 0, 14, 14, 26},
      {"TotalLengthBelowHeader", Ethernet().Tcp().TotalLength(0).Payload("tso").Build(), 0x0800, 6,
       14, 54, 57, 0, 49152, 80},
      {"Llc", Ethernet().Llc(0x42, 0x42).Payload("bpdu").PadTo().Build(), 0, 0, 14, 17, 14 + 7},
      {"LlcTwoByteControl", Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0x0000).Payload("nb").Build(),
       0, 0, 14, 18, 20},
      {"LlcLengthBelowHeader", Ethernet().Llc(0x42, 0x42).Payload("z").LengthField(2).Build(), 0, 0,
       14, 14, 16},
      {"VlanCdp", Ethernet().Vlan(1).Cdp().Payload("cdp!").Build(), 0, 0, 18, 21, 18 + 12},
      {"Goose", Ethernet().Goose().Payload("goose").PadTo().Build(), 0x88B8, 0, 14, 14, 60},
      {"VlanLldp", Ethernet().Vlan(2).Lldp().Payload("tlv").Build(), 0x88CC, 0, 18, 18, 21},
      {"TagCutOff", Truncated(Ethernet().Vlan(2).Lldp().Build(), 16), 0x8100, 0, 14, 14, 16},
      {"ShorterThanEthernetHeader", Truncated(Ethernet().Lldp().Build(), 10), 0, 0, 0, 0, 10},
  };
}

class HostPacketTest : public testing::TestWithParam<HostPacketCase> {};

TEST_P(HostPacketTest, FillsTheRecordAsAHost) {
  const HostPacketCase& c = GetParam();
  const Packet packet = HostPacket(c.frame, 1234);
  EXPECT_EQ(packet.frameLength, c.frame.size());
  // The packet points at the frame's bytes and does not copy them, so the frame must outlive it.
  EXPECT_EQ(packet.frameData, c.frame.data());
  EXPECT_EQ(packet.timestampUs, 1234u);
  EXPECT_EQ(packet.l2Offset, 0u);
  // The link layer spans the whole frame, even where the payload ends before the padding.
  EXPECT_EQ(packet.l2End, c.frame.size());
  EXPECT_EQ(packet.etherType, c.etherType);
  EXPECT_EQ(packet.ipProtocol, c.ipProtocol);
  EXPECT_EQ(packet.l3Offset, c.l3Offset);
  EXPECT_EQ(packet.payloadBegin, c.payloadBegin);
  EXPECT_EQ(packet.payloadEnd, c.payloadEnd);
  EXPECT_EQ(packet.packetFlags.Value(), c.flags);
  EXPECT_EQ(packet.source.port, c.sourcePort);
  EXPECT_EQ(packet.destination.port, c.destinationPort);
  // Guards code that reads the payload by these offsets: it must stay inside the captured bytes
  // whatever the length fields claim.
  EXPECT_LE(packet.payloadEnd, packet.frameLength);
}

INSTANTIATE_TEST_SUITE_P(Frames, HostPacketTest, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<HostPacketCase>& info) {
                           // The row's name becomes part of the test name, so it has to be unique
                           // and made of letters and digits.
                           return info.param.name;
                         });

TEST(HostPacketAddressTest, CopiesBothMacAddresses) {
  const Bytes frame = Ethernet().Source("00:1b:1b:01:02:03").Cdp().Build();
  const Packet packet = HostPacket(frame);
  EXPECT_EQ(packet.source.mac, Mac("00:1b:1b:01:02:03"));
  // The builder's Cdp() sets the multicast destination, while the source is the address given
  // above; different values would expose swapped fields.
  EXPECT_EQ(packet.destination.mac, kCdpMulticastMac);
}

TEST(HostPacketAddressTest, CapturedFrameKeepsItsTimestamp) {
  const CapturedFrame frame{99, Ethernet().Udp().Build()};
  const Packet packet = HostPacket(frame);
  EXPECT_EQ(packet.timestampUs, 99u);
  // The pointer leads into the frame passed in, so this overload makes no copy of the bytes
  // either.
  EXPECT_EQ(packet.frameData, frame.bytes.data());
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Checks the path of frames through a capture file: WritePcap stores them, ReadCapture returns
 * them, and CaptureReplay adds the Packet record that a host would pass for each one. The first
 * tests write their own files into a temporary folder, including damaged ones that must be
 * refused. The later ones replay shared captures of real traffic and skip themselves when those
 * are absent, so a pass there may mean that nothing was read.
 */
#include "support/pcap_replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "support/frame_builder.h"
#include "support/pcap_writer.h"

namespace asset_discovery::test {
namespace {

using api8::Packet;
using api8::PacketFlags;

// A file in the test's own temporary folder, removed at the end.
class PcapFileTest : public testing::Test {
 protected:
  // The test name is part of the folder name, so tests of this fixture do not share files.
  void SetUp() override {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    folder_ = std::filesystem::temp_directory_path() /
              (std::string("ad_support_test_") + info->name() + "_" +
               std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(folder_);
  }
  // GoogleTest runs this after a failed ASSERT in the test body too, so the folder does not stay
  // behind.
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path File(const std::string& name) const { return folder_ / name; }

  std::filesystem::path folder_;
};

// Times are in microseconds. The first two frames are 1 us apart, so a loss of precision shows,
// and the third carries the last time that the writer is expected to accept.
std::vector<CapturedFrame> SampleFrames() {
  return {
      {1'700'000'000'123'456, Ethernet().Vlan(5).Tcp().Syn().Payload("hello").Build()},
      {1'700'000'000'123'457, Ethernet().Cdp().Payload("cdp").PadTo().Build()},
      {2'147'483'647'999'999, Ethernet().Goose().Payload(Bytes(1400, 0x5A)).Build()},
  };
}

TEST_F(PcapFileTest, WrittenFramesReadBackUnchanged) {
  const std::vector<CapturedFrame> frames = SampleFrames();
  WritePcap(File("frames.pcap"), frames);
  const std::vector<CapturedFrame> read = ReadCapture(File("frames.pcap"));
  ASSERT_EQ(read.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(read[i].timestampUs, frames[i].timestampUs) << i;
    EXPECT_EQ(read[i].bytes, frames[i].bytes) << i;
  }
}

TEST_F(PcapFileTest, ReplayHoldsTheHostPacketOfEveryFrame) {
  WritePcap(File("frames.pcap"), SampleFrames());
  CaptureReplay original(File("frames.pcap"));
  const CaptureReplay replay(std::move(original));  // the records must follow their frames
  ASSERT_EQ(replay.Packets().size(), replay.Frames().size());
  for (size_t i = 0; i < replay.Frames().size(); ++i) {
    // The expected record is built from the replay's own frame and compared byte by byte. That
    // covers what refers to the frame data as well as the offsets, so records left pointing at
    // other storage after the move would differ.
    const Packet expected = HostPacket(replay.Frames()[i]);
    EXPECT_EQ(std::memcmp(&replay.Packets()[i], &expected, sizeof(Packet)), 0) << i;
  }
  const Packet& syn = replay.Packets()[0];
  EXPECT_EQ(syn.timestampUs, 1'700'000'000'123'456u);
  EXPECT_EQ(syn.packetFlags.Value(), PacketFlags::kTcpSyn);
  // The five bytes of "hello"; the VLAN tag and the headers must not count.
  EXPECT_EQ(syn.payloadEnd - syn.payloadBegin, 5u);
}

TEST_F(PcapFileTest, TimeBeyondClassicPcapIsRefused) {
  // 2'147'483'648 seconds is 2^31, one more than a signed 32-bit field holds, and 1 us after the
  // last sample frame.
  const std::vector<CapturedFrame> frames = {{2'147'483'648'000'000, Ethernet().Lldp().Build()}};
  EXPECT_THROW(WritePcap(File("late.pcap"), frames), std::invalid_argument);
}

// A capture without frames is valid: it gives an empty list, not an exception.
TEST_F(PcapFileTest, EmptyCaptureHasNoFrames) {
  WritePcap(File("empty.pcap"), {});
  EXPECT_TRUE(ReadCapture(File("empty.pcap")).empty());
}

TEST_F(PcapFileTest, UnreadableFilesThrow) {
  WritePcap(File("cut.pcap"), SampleFrames());
  // The last frame has 1414 bytes (14 of Ethernet and 1400 of payload), so cutting 700 ends the
  // file inside it. The reader must throw rather than return the two whole frames before it.
  std::filesystem::resize_file(File("cut.pcap"),
                               std::filesystem::file_size(File("cut.pcap")) - 700);

  WritePcap(File("radiotap.pcap"), {});
  {
    // The inner scope closes the stream, so the changed bytes are in the file before it is read.
    std::fstream file(File("radiotap.pcap"), std::ios::in | std::ios::out | std::ios::binary);
    // The link type is the last field of the 24-byte pcap file header, at offset 20. Overwriting
    // it leaves a well-formed file that is not Ethernet.
    file.seekp(20);
    const uint32_t linkType = 127;
    file.write(reinterpret_cast<const char*>(&linkType), sizeof(linkType));
  }
  // The temporary stream is closed at the end of this statement, which flushes the text.
  std::ofstream(File("text.pcap")) << "not a capture";

  for (const char* name : {"missing.pcap", "cut.pcap", "radiotap.pcap", "text.pcap"}) {
    // Caught by hand because EXPECT_THROW would not show the message, which must name the file at
    // fault.
    try {
      ReadCapture(File(name));
      ADD_FAILURE() << name << " was read";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
    }
  }
}

// Real captures: classic pcap and pcapng, Ethernet II, 802.3 with LLC and TCP.
struct RealCapture {
  const char* path;
  // The exact number of frames, so that a reader which stops early is noticed.
  size_t frames;
};

class RealCaptureTest : public testing::TestWithParam<RealCapture> {};

TEST_P(RealCaptureTest, PacketsAreSane) {
  const std::filesystem::path path = SharedCapturePath(GetParam().path);
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "shared capture absent: " << path;
  }
  const CaptureReplay replay(path);
  ASSERT_EQ(replay.Packets().size(), GetParam().frames);
  uint64_t previous = 0;
  for (const Packet& packet : replay.Packets()) {
    // An Ethernet header alone takes 14 bytes.
    EXPECT_GE(packet.frameLength, 14u);
    EXPECT_LE(packet.l3Offset, packet.frameLength);
    EXPECT_LE(packet.payloadBegin, packet.payloadEnd);
    EXPECT_LE(packet.payloadEnd, packet.frameLength);
    EXPECT_EQ(packet.l2End, packet.frameLength);
    // Equal times are allowed, since two frames can share a microsecond.
    EXPECT_GE(packet.timestampUs, previous);
    EXPECT_GT(packet.timestampUs, 1'000'000'000'000'000u);  // after 2001
    previous = packet.timestampUs;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, RealCaptureTest,
                         testing::Values(RealCapture{"zeek+zeek/get.pcap", 14},
                                         RealCapture{"the-tcpdump-group+tcpdump/LLDP_and_CDP.pcap",
                                                     12},
                                         RealCapture{"zeek+zeek/dce_rpc_ntlm.pcapng", 6}));

TEST(RealCaptureContentTest, HttpHandshakeOpensWithASynToPort80) {
  const std::filesystem::path path = SharedCapturePath("zeek+zeek/get.pcap");
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "shared capture absent: " << path;
  }
  const CaptureReplay replay(path);
  ASSERT_GE(replay.Packets().size(), 2u);
  const Packet& syn = replay.Packets()[0];
  EXPECT_EQ(syn.etherType, 0x0800);
  EXPECT_EQ(syn.ipProtocol, 6);
  EXPECT_EQ(syn.destination.port, 80);
  // Compared as a whole, so an unexpected extra flag fails as well as a missing one.
  EXPECT_EQ(syn.packetFlags.Value(),
            PacketFlags::kIpDontFragment | PacketFlags::kTcpSyn | PacketFlags::kTcpOptions);
  EXPECT_EQ(syn.payloadBegin, syn.payloadEnd);
  const Packet& synAck = replay.Packets()[1];
  EXPECT_EQ(synAck.source.port, 80);
  // SYN (0x02) and ACK (0x10) in the bit layout of the TCP header.
  EXPECT_EQ(api8::TcpHeaderFlagsOf(synAck.packetFlags), 0x12);
}

TEST(RealCaptureContentTest, CdpAndLldpFramesAreFound) {
  const std::filesystem::path path =
      SharedCapturePath("the-tcpdump-group+tcpdump/LLDP_and_CDP.pcap");
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "shared capture absent: " << path;
  }
  const CaptureReplay replay(path);
  size_t cdp = 0;
  size_t lldp = 0;
  for (const Packet& packet : replay.Packets()) {
    // CDP frames are 802.3 frames with a length where Ethernet II has its type, so their etherType
    // is 0 and the multicast address tells them apart.
    if (packet.destination.mac == kCdpMulticastMac && packet.etherType == 0) {
      ++cdp;
      // LLC AA AA 03 and the SNAP header start the payload.
      EXPECT_EQ(packet.payloadBegin, packet.l3Offset + 3);
      // The payload begins behind the three LLC bytes, at the SNAP organization code 00 00 0C,
      // whose third byte is checked.
      EXPECT_EQ(packet.frameData[packet.payloadBegin + 2], 0x0C);
    }
    lldp += packet.etherType == 0x88CC ? 1 : 0;
  }
  // Without these two checks the test would pass on a capture in which neither protocol was
  // recognized.
  EXPECT_GT(cdp, 0u);
  EXPECT_GT(lldp, 0u);
}

}  // namespace
}  // namespace asset_discovery::test

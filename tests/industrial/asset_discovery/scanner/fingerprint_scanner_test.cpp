#include "fingerprint/fingerprint_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <memory>
#include <string>
#include <vector>

#include "common/asset_exception.h"
#include "scanning_fixture.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A fingerprint rule `id` for segments of `flags` with TTL 64 and window 8192, then `keys`.
std::string Fingerprint(uint32_t id, const std::string& flags, const std::string& keys = "") {
  return RuleWith(id, "ttl: [[64]], tcp_flags: [" + flags + "], tcp_win_size: [[8192]]" + keys);
}

FrameBuilder Segment() {
  return Ethernet().Tcp().Window(8192);
}

class FingerprintScannerTest : public ::testing::Test {
 protected:
  void Build() {
    rules_.Compile();
    scanner_ = FingerprintScanner::Create(rules_.FingerprintDb(), &callback_, rules_.Context());
  }

  std::vector<uint32_t> Scan(const api8::Packet& packet) {
    callback_.Clear();
    scanner_->Scan(packet.source, packet, PayloadOf(packet));
    return ReportedRules(callback_);
  }
  std::vector<uint32_t> Scan(const Bytes& frame) { return Scan(HostPacket(frame)); }

  RuleSet rules_;
  RecordingCallback callback_;
  std::unique_ptr<FingerprintScanner> scanner_;
};

TEST(PacketFingerprintKeyTest, TakesTheIpFlagsTcpFlagsAndOptionsBits) {
  using Flags = api8::PacketFlags;
  struct Case {
    uint32_t bits;
    uint32_t key;
  };
  const std::vector<Case> cases{
      {Flags::kIpDontFragment | Flags::kTcpSyn | Flags::kTcpOptions, 0x02020100},
      {Flags::kIpReserved | Flags::kIpMoreFragments | Flags::kTcpCwr | Flags::kTcpFin, 0x05810000},
      {Flags::kTcpPsh | Flags::kTcpAck | Flags::kSkip | Flags::kVendorOnly, 0x00180000},
  };
  for (const Case& c : cases) {
    api8::PacketFlags flags;
    flags.SetValue(c.bits);
    EXPECT_EQ(PacketFingerprintKey(flags).value(), c.key) << std::hex << c.bits;
  }
}

// Rules exist, and accept their frames, for every combination below; only SYN, SYN+ACK and
// PSH+ACK segments are ever tried.
TEST_F(FingerprintScannerTest, OnlySynSynAckAndPshAckSegmentsAreTested) {
  struct Case {
    std::string flags;
    Bytes frame;
    std::vector<uint32_t> reported;
  };
  const std::vector<Case> cases{
      {"syn", Segment().Syn().Build(), {1}},
      {"syn, ack", Segment().Syn().Ack().Build(), {2}},
      {"psh, ack", Segment().Psh().Ack().Build(), {3}},
      {"ack", Segment().Ack().Build(), {}},
      {"fin", Segment().Fin().Build(), {}},
      {"rst", Segment().Rst().Build(), {}},
      {"syn, fin", Segment().Syn().Fin().Build(), {}},
  };
  uint32_t id = 1;
  for (const Case& c : cases) {
    rules_.Fingerprint(Fingerprint(id++, c.flags));
  }
  Build();
  for (const Case& c : cases) {
    const api8::Packet packet = HostPacket(c.frame);
    const FingerprintDatabase::RuleList* bucket =
        rules_.FingerprintDb()->FindBucket(PacketFingerprintKey(packet.packetFlags));
    ASSERT_NE(bucket, nullptr) << c.flags;
    pcap_pkthdr header{};
    header.caplen = header.len = static_cast<bpf_u_int32>(packet.frameLength);
    ASSERT_NE(pcap_offline_filter(bucket->front().program.get(), &header, packet.frameData), 0)
        << c.flags;
    EXPECT_EQ(Scan(packet), c.reported) << c.flags;
  }
}

TEST_F(FingerprintScannerTest, TheFirstRuleOfTheBucketWhosePortsAndProgramAcceptWins) {
  rules_.Fingerprint(Fingerprint(1, "syn", ", ports: {src: [[80]]}"))
      .Fingerprint(Fingerprint(2, "syn", ", ports: {src: [[81]], dst: [[443]]}"))
      .Fingerprint(Fingerprint(3, "syn"))
      .Fingerprint(RuleWith(4, "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [[1000]]"));
  Build();
  struct Case {
    std::string what;
    Bytes frame;
    std::vector<uint32_t> reported;
  };
  const std::vector<Case> cases{
      {"from 80: the first of three", Segment().Syn().Ports(80, 40000).Build(), {1}},
      {"to 80: past the port condition", Segment().Syn().Ports(40000, 80).Build(), {3}},
      {"to 443", Segment().Syn().Ports(40000, 443).Build(), {2}},
      {"from 81", Segment().Syn().Ports(81, 40000).Build(), {2}},
      {"window 1000", Ethernet().Tcp().Window(1000).Syn().Build(), {4}},
      {"window 999: none accepts", Ethernet().Tcp().Window(999).Syn().Build(), {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Scan(c.frame), c.reported) << c.what;
  }
}

TEST_F(FingerprintScannerTest, OnlyTheExactKeyIsTried) {
  rules_.Fingerprint(Fingerprint(1, "syn"))
      .Fingerprint(RuleWith(2,
                            "ip_flags: [df], ttl: [[64]], tcp_flags: [syn], "
                            "tcp_win_size: [[8192]], tcp_options: [mss]"));
  Build();
  const TcpOptionList mss = TcpOptionList().Mss(1460);
  EXPECT_THAT(Scan(Segment().Syn().DontFragment().Build()), IsEmpty());
  EXPECT_THAT(Scan(Segment().Syn().TcpOptions(mss).Build()), IsEmpty());
  EXPECT_THAT(Scan(Segment().Syn().DontFragment().TcpOptions(mss).Build()), ElementsAre(2));
  EXPECT_THAT(Scan(Segment().Syn().Build()), ElementsAre(1));
}

TEST_F(FingerprintScannerTest, FramesShorterThanTheirHeadersAreNotAccepted) {
  rules_.Fingerprint(Fingerprint(1, "syn"));
  Build();
  const Bytes frame = Segment().Syn().Build();
  api8::Packet packet = HostPacket(frame);
  for (const uint64_t length : {uint64_t{0}, uint64_t{20}, uint64_t{40}}) {
    packet.frameLength = length;
    EXPECT_THAT(Scan(packet), IsEmpty()) << length;
  }
}

TEST_F(FingerprintScannerTest, OnlyTcpAndUdpPacketsOfACompiledDatabaseAreTested) {
  const Bytes frame = Segment().Syn().Build();
  rules_.Fingerprint(Fingerprint(1, "syn"));
  // The rule's program is built and would accept the frame; only compiling opens the database.
  scanner_ = FingerprintScanner::Create(rules_.FingerprintDb(), &callback_, rules_.Context());
  EXPECT_THAT(Scan(frame), IsEmpty());

  Build();
  api8::Packet packet = HostPacket(frame);
  EXPECT_THAT(Scan(packet), ElementsAre(1));
  packet.ipProtocol = 17;
  EXPECT_THAT(Scan(packet), ElementsAre(1));
  packet.ipProtocol = 1;
  EXPECT_THAT(Scan(packet), IsEmpty());
}

TEST_F(FingerprintScannerTest, CreationRefusesANullDatabase) {
  try {
    FingerprintScanner::Create(nullptr, &callback_, rules_.Context());
    FAIL() << "created";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(),
                 "Unable to create fingerprint scanner. Invalid fingerprint database");
  }
}

}  // namespace
}  // namespace asset_discovery::test

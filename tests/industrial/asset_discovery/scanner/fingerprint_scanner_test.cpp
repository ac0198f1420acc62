/*
 * Checks which fingerprint rule a scanner reports for frames that the tests build themselves. A
 * test adds rules to the fixture's rule set, Build compiles them and creates the scanner, and Scan
 * feeds it one host record and returns the rule ids that reached the callback. Rules therefore
 * have to be added before Build. Some tests also run the rules' pcap programs directly on the same
 * frame, so that a report the scanner withholds can be told from a rule that would not have
 * accepted the frame anyway.
 */
#include "fingerprint/fingerprint_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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
  // `keys` lands straight behind the window list, so text given there has to start with a comma,
  // as in ", ports: {src: [[80]]}".
  return RuleWith(id, "ttl: [[64]], tcp_flags: [" + flags + "], tcp_win_size: [[8192]]" + keys);
}

// The window equals the one Fingerprint asks for. No TCP flag is set yet; the caller adds those
// that lead to the rule's key.
FrameBuilder Segment() {
  return Ethernet().Tcp().Window(8192);
}

class FingerprintScannerTest : public ::testing::Test {
 protected:
  // Compile has to come first: a scanner on a database that was never compiled reports nothing, as
  // a test further down shows. Calling Build again replaces the scanner.
  void Build() {
    rules_.Compile();
    scanner_ = FingerprintScanner::Create(rules_.FingerprintDb(), &callback_, rules_.Context());
  }

  // Takes the host's record as it stands, so a test can falsify its length, protocol or flags
  // first. Clearing the callback keeps an earlier packet's reports out of the result.
  std::vector<uint32_t> Scan(const api8::Packet& packet) {
    callback_.Clear();
    scanner_->Scan(packet.source, packet, PayloadOf(packet));
    return ReportedRules(callback_);
  }
  std::vector<uint32_t> Scan(const Bytes& frame) { return Scan(HostPacket(frame)); }

  RuleSet rules_;
  RecordingCallback callback_;
  // Declared last and so destroyed first, while the rules and the callback it was created with
  // still exist.
  std::unique_ptr<FingerprintScanner> scanner_;
};

TEST(PacketFingerprintKeyTest, TakesTheIpFlagsTcpFlagsAndOptionsBits) {
  using Flags = api8::PacketFlags;
  struct Case {
    uint32_t bits;
    uint32_t key;
  };
  // The keys read byte by byte: IP flags on top, then the TCP flags byte, then 0x100 for TCP
  // options. Don't fragment (2), SYN (0x02) and options give 0x02020100. PSH (0x08) with ACK
  // (0x10) gives 0x00180000, because the skip and vendor-only bits leave no trace in the key.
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
  // The ids run from 1 in the order of the cases, which is why the first three expect 1, 2 and 3.
  // The rules get a loop of their own because one Build has to cover them all.
  for (const Case& c : cases) {
    rules_.Fingerprint(Fingerprint(id++, c.flags));
  }
  Build();
  for (const Case& c : cases) {
    const api8::Packet packet = HostPacket(c.frame);
    // Each flag combination has a key of its own, so the front rule is the one added for this
    // case. Showing that its program accepts the frame leaves the scanner's choice of flags as the
    // reason for an empty report.
    const FingerprintDatabase::RuleList* bucket =
        rules_.FingerprintDb()->FindBucket(PacketFingerprintKey(packet.packetFlags));
    ASSERT_NE(bucket, nullptr) << c.flags;
    pcap_pkthdr header{};
    // Equal lengths say that the capture was not truncated; the filter treats a load beyond caplen
    // as no match.
    header.caplen = header.len = static_cast<bpf_u_int32>(packet.frameLength);
    ASSERT_NE(pcap_offline_filter(bucket->front().program.get(), &header, packet.frameData), 0)
        << c.flags;
    EXPECT_EQ(Scan(packet), c.reported) << c.flags;
  }
}

TEST_F(FingerprintScannerTest, TheFirstRuleOfTheBucketWhosePortsAndProgramAcceptWins) {
  // All four rules ask for SYN alone and so share one bucket, tried in the order added. A frame
  // from port 80 would satisfy rule 3 as well, but rule 1 ends the search.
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
  // Rule 1 names a source port, so a frame to port 80 passes it by. In rule 2 either side is
  // enough: 40000 to 443 matches by destination, 81 to 40000 by source. Window 1000 meets no port
  // condition in rule 3 but fails its program, which wants 8192, and the search goes on to rule 4.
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

// The first rule of the bucket whose ports and program accept the frame, every rule tried.
std::vector<uint32_t> FirstAccepting(const FingerprintDatabase& database,
                                     const api8::Packet& packet) {
  const FingerprintDatabase::RuleList* bucket =
      database.FindBucket(PacketFingerprintKey(packet.packetFlags));
  // Without a bucket no rule has the packet's key, so nothing can be reported.
  if (bucket == nullptr) {
    return {};
  }
  pcap_pkthdr header{};
  header.caplen = header.len = static_cast<bpf_u_int32>(packet.frameLength);
  for (const FingerprintRule& rule : *bucket) {
    // A rule that lists no ports takes any; MatchesPorts is asked only when at least one side has
    // a list.
    const bool hasPorts = !rule.common.src_ports.empty() || !rule.common.dst_ports.empty();
    if ((!hasPorts || rule.common.MatchesPorts(packet.source.port, packet.destination.port)) &&
        pcap_offline_filter(rule.program.get(), &header, packet.frameData) != 0) {
      return {rule.common.id};
    }
  }
  return {};
}

// Rules that require another TCP header length are passed over unrun; that must never pass
// over the rule whose program would accept the frame, whatever the header lengths, tags or cuts.
TEST_F(FingerprintScannerTest, RulesPassedOverForTheirHeaderLengthWouldNotAcceptTheFrame) {
  const auto withOptions = [](uint32_t id, const std::string& options,
                              const std::string& flags = "syn") {
    return RuleWith(id, "ttl: [[64]], tcp_flags: [" + flags +
                            "], tcp_win_size: [[8192]], tcp_options: [" + options + "]");
  };
  // Rules 1 to 6 share the key of SYN with options; rule 7 has SYN+ACK's. Rules 1 and 3 both need
  // eight option bytes (4 + 1 + 3 and 4 + 2 + 2), hence a 28-byte TCP header, so the length cannot
  // tell them apart and their programs have to decide.
  rules_.Fingerprint(withOptions(1, "mss, nop, ws"))
      .Fingerprint(withOptions(2, "mss"))
      .Fingerprint(withOptions(3, "mss, sok, eol+1"))
      .Fingerprint(withOptions(4, "mss, nop, ws, sok"))
      .Fingerprint(withOptions(5, "mss, nop, ws, nop, nop, ts, sok, eol+1"))
      .Fingerprint(withOptions(6, "nop, nop"))
      .Fingerprint(withOptions(7, "mss, nop, ws", "syn, ack"));
  Build();
  const TcpOptionList mss = TcpOptionList().Mss(1460);
  const TcpOptionList mssWs = TcpOptionList().Mss(1460).Nop().WindowScale(7);
  const TcpOptionList mssSok = TcpOptionList().Mss(1460).SackPermitted().Eol().Raw({0});
  const TcpOptionList mssWsSok = TcpOptionList().Mss(1460).Nop().WindowScale(7).SackPermitted();
  const TcpOptionList longest = TcpOptionList()
                                    .Mss(1460)
                                    .Nop()
                                    .WindowScale(7)
                                    .Nop()
                                    .Nop()
                                    .Timestamp(1, 0)
                                    .SackPermitted()
                                    .Eol()
                                    .Raw({0});
  const TcpOptionList nops = TcpOptionList().Nop().Nop();
  std::vector<Bytes> frames;
  // Six option lists in nine wrappings make 54 whole frames.
  for (const TcpOptionList* options : {&mss, &mssWs, &mssSok, &mssWsSok, &longest, &nops}) {
    frames.push_back(Segment().Syn().TcpOptions(*options).Build());
    frames.push_back(Ethernet().Vlan(7).Tcp().Window(8192).Syn().TcpOptions(*options).Build());
    frames.push_back(
        Ethernet().IpOptions({1, 1, 1, 0}).Tcp().Window(8192).Syn().TcpOptions(*options).Build());
    // The header claims 60 bytes here and 24 in the next frame, whatever the options really take,
    // so the claimed length can point to rules whose options are not there.
    frames.push_back(Segment().Syn().TcpOptions(*options).DataOffset(15).Build());
    frames.push_back(Segment().Syn().TcpOptions(*options).DataOffset(6).Build());
    frames.push_back(Ethernet().QinQ(1, 2).Tcp().Window(8192).Syn().TcpOptions(*options).Build());
    frames.push_back(
        Ethernet().ServiceVlan(3).Tcp().Window(8192).Syn().TcpOptions(*options).Build());
    frames.push_back(Ethernet().Mpls(16).Tcp().Window(8192).Syn().TcpOptions(*options).Build());
    // Read behind a 20-byte IPv4 header, the data offset would come from the acknowledgement.
    frames.push_back(Ethernet()
                         .IpOptions({1, 1, 1, 0})
                         .Tcp()
                         .Window(8192)
                         .Syn()
                         .Ack()
                         .AckNumber(0x9abcdef0)
                         .TcpOptions(*options)
                         .Build());
  }
  // The count is taken before the loop appends, so the cut copies are not cut again.
  for (std::size_t i = 0, count = frames.size(); i < count; ++i) {
    // A cut at 14 leaves the Ethernet header alone. 46 ends just before the data offset of an
    // untagged frame and 47 just behind it; 50 and 51 do the same where four bytes of tag or IPv4
    // options come first.
    for (const std::size_t cut : {14u, 15u, 30u, 45u, 46u, 47u, 50u, 51u}) {
      if (cut < frames[i].size()) {
        frames.emplace_back(frames[i].begin(), frames[i].begin() + static_cast<long>(cut));
      }
    }
  }
  std::size_t accepted = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const api8::Packet packet = HostPacket(frames[i]);
    const std::vector<uint32_t> expected = FirstAccepting(*rules_.FingerprintDb(), packet);
    // `expected` holds at most one id, so this counts the accepted frames. Without the check at
    // the end the loop would also pass if no rule ever matched.
    accepted += expected.size();
    EXPECT_EQ(Scan(packet), expected) << "frame " << i;
  }
  EXPECT_GE(accepted, 18u);  // the uncut untagged and tagged frames at least
}

// Behind the text's "vlan" the program reads the frame elsewhere than the data offset shortcut.
TEST_F(FingerprintScannerTest, RulesWhoseTextsMoveLaterHeaderOffsetsAreRun) {
  rules_.Fingerprint(Fingerprint(1, "syn", ", filter: 'not vlan'"));
  Build();
  // Bytes 12 and 14 say IPv4 with a data offset of 7 at byte 46; behind its own and the text's
  // "vlan" the program reads 0x8100 at 16, IPv4 at 22 and TCP's data offset 5 at byte 54.
  Bytes frame =
      Ethernet().Vlan(0x500, 2).Vlan(1).Tcp().Window(8192).Syn().Sequence(0x70000000).Build();
  // The outer tag's 0x8100 becomes IPv4's 0x0800. Priority 2 and id 0x500 make the tag's content
  // 0x4500, so byte 14 looks like the start of a 20-byte IPv4 header, and the sequence number puts
  // 0x70 at byte 46.
  frame[12] = 0x08;
  frame[13] = 0x00;
  ASSERT_EQ(frame.size(), 62u);
  ASSERT_EQ(frame[14], 0x45);
  api8::Packet packet = HostPacket(frame);
  // Set by hand so that the record leads to the SYN bucket however the altered bytes were read.
  packet.ipProtocol = 6;
  packet.packetFlags.SetValue(api8::PacketFlags::kTcpSyn);
  ASSERT_THAT(FirstAccepting(*rules_.FingerprintDb(), packet), ElementsAre(1));
  EXPECT_THAT(Scan(packet), ElementsAre(1));
}

TEST_F(FingerprintScannerTest, OnlyTheExactKeyIsTried) {
  // Rule 1 has the key 0x00020000 and rule 2 has 0x02020100. Don't fragment alone gives 0x02020000
  // and options alone 0x00020100, which belong to neither: leaving ip_flags out of rule 1 does not
  // make it match any value.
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
    // The record keeps the protocol and SYN flag of the whole 54-byte frame, so the rule stays a
    // candidate and the shortened length has to make it fail.
    packet.frameLength = length;
    EXPECT_THAT(Scan(packet), IsEmpty()) << length;
  }
}

// A frame that ends right behind its IPv4 EtherType, in a buffer of exactly its length: the data
// offset shortcut finds no IPv4 header in it and reads nothing past it, which the sanitizer
// build would catch.
TEST_F(FingerprintScannerTest, FrameEndingBehindItsEtherTypeIsReadWithinItsLength) {
  rules_.Fingerprint(Fingerprint(1, "syn"));
  Build();
  const Bytes segment = Segment().Syn().Build();
  constexpr std::size_t kLength = 14;
  ASSERT_EQ(segment[12], 0x08);
  ASSERT_EQ(segment[13], 0x00);
  // A view into the longer segment would hide a read too far, since bytes exist there behind the
  // 14th.
  const auto frame = std::make_unique<uint8_t[]>(kLength);
  std::copy_n(segment.begin(), kLength, frame.get());
  api8::Packet packet = HostPacket(std::span<const uint8_t>(frame.get(), kLength));
  // Fourteen bytes hold no IP header, so the record has to claim TCP and SYN for the rule to be a
  // candidate at all.
  packet.ipProtocol = 6;
  packet.packetFlags.SetValue(api8::PacketFlags::kTcpSyn);
  EXPECT_THAT(Scan(packet), IsEmpty());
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
  // Only the record's protocol changes; frame and flags stay those of the TCP segment. 17 (UDP) is
  // still tried, 1 (ICMP) is not.
  packet.ipProtocol = 17;
  EXPECT_THAT(Scan(packet), ElementsAre(1));
  packet.ipProtocol = 1;
  EXPECT_THAT(Scan(packet), IsEmpty());
}

TEST_F(FingerprintScannerTest, CreationRefusesANullDatabase) {
  try {
    FingerprintScanner::Create(nullptr, &callback_, rules_.Context());
    // Reached when Create returns normally. An exception of another type is not caught here and
    // fails the test by itself.
    FAIL() << "created";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(),
                 "Unable to create fingerprint scanner. Invalid fingerprint database");
  }
}

}  // namespace
}  // namespace asset_discovery::test

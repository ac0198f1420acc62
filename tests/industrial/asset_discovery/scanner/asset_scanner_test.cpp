/*
 * Runs the asset scanner on built frames and compares the ids of the rules it reports. Rules are
 * collected first, then compiled into a database, and a scanner is created on that database with a
 * recording callback; after that a packet can be scanned as a given protocol class. Port-only
 * rules are looked up by port, while pattern rules are raised from Hyperscan's match handler once
 * their extra conditions hold. Some tests call that handler directly to check its return value and
 * the exception it stores.
 */
#include "asset/asset_scanner.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <functional>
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

using Class = ProtocolStackClass;

// A pattern no frame holds: the database compiles however few pattern rules a test needs.
const std::string kNeverMatches = RuleWith(99, "protocols: [eth], prefilter: {pattern: zqzqzq}");

// The class is handed to the scanner as given and not derived from the frame, so a case can scan a
// UDP frame as TCP. The expected ids are compared in order and with repeats.
struct ScanCase {
  std::string what;
  Bytes frame;
  Class protocolClass;
  std::function<void(api8::Packet&)> adjust;  // changes the host's record; may be empty
  std::vector<uint32_t> reported;
};

class AssetScannerTest : public ::testing::Test {
 protected:
  // Call this after the last rule is added and before the first Scan: the scanner is created on
  // the compiled database, and until then scanner_ is null.
  AssetScanner& Build() {
    rules_.Compile();
    scanner_ = AssetScanner::Create(rules_.AssetDb(), &callback_, rules_.Context());
    return *scanner_;
  }

  // The rules reported for `packet` scanned as `protocolClass`.
  std::vector<uint32_t> Scan(const api8::Packet& packet, Class protocolClass) {
    // Drops the reports of the previous packet, so the result belongs to this one alone.
    callback_.Clear();
    scanner_->Scan(packet, PayloadOf(packet), protocolClass);
    return ReportedRules(callback_);
  }

  void ExpectReports(const std::vector<ScanCase>& cases) {
    for (const ScanCase& scanCase : cases) {
      // A fresh record for each case keeps one case's adjustment from leaking into the next. The
      // payload is worked out from the record after the adjustment.
      api8::Packet packet = HostPacket(scanCase.frame);
      if (scanCase.adjust) {
        scanCase.adjust(packet);
      }
      EXPECT_EQ(Scan(packet, scanCase.protocolClass), scanCase.reported) << scanCase.what;
    }
  }

  // Reports are just recorded by default; the exception test arms the callback itself.
  void SetUp() override { callback_.armed = false; }

  // Members are destroyed in reverse order, so the scanner goes before the callback and the rules
  // it was created with.
  RuleSet rules_;
  ThrowingCallback callback_;
  std::unique_ptr<AssetScanner> scanner_;
};

TEST_F(AssetScannerTest, PortOnlyRulesAreFoundByEitherPortOfTheirClass) {
  rules_.Asset(RuleWith(1, "protocols: [udp], ports: {dst: [[161]]}"))
      .Asset(RuleWith(2, "protocols: [tcp], ports: {src: [[502]]}"))
      .Asset(RuleWith(3, "protocols: [tcp], ports: {src: [[102]], dst: [[503]]}"))
      .Asset(kNeverMatches);
  Build();
  const auto udp = [](uint16_t from, uint16_t to) {
    return Ethernet().Udp().Ports(from, to).Payload("x").Build();
  };
  const auto tcp = [](uint16_t from, uint16_t to) {
    return Ethernet().Tcp().Ports(from, to).Payload("x").Build();
  };
  // Changes the host's record while the frame keeps its TCP or UDP bytes. The scanner goes by the
  // record, so the ports no longer count.
  const auto icmp = [](api8::Packet& packet) { packet.ipProtocol = 1; };
  // Both ports of the packet are looked up, whichever direction the rule names: rule 1 asks for
  // destination 161 and is still found by source 161. Each lookup that hits reports on its own, so
  // 161 to 161 gives rule 1 twice, and 102 to 503 gives rule 3 once for each of its ports.
  const std::vector<ScanCase> cases{
      {"udp from 161", udp(161, 40000), Class::kUdp, {}, {1}},
      {"udp to 161", udp(40000, 161), Class::kUdp, {}, {1}},
      {"udp 161 to 161", udp(161, 161), Class::kUdp, {}, {1, 1}},
      {"tcp 502 to 502", tcp(502, 502), Class::kTcp, {}, {2, 2}},
      {"tcp to 502", tcp(40000, 502), Class::kTcp, {}, {2}},
      {"tcp 102 to 503", tcp(102, 503), Class::kTcp, {}, {3, 3}},
      {"udp ports in tcp class", udp(161, 161), Class::kTcp, {}, {}},
      {"tcp in an eth frame", tcp(502, 502), Class::kEth, {}, {}},
      {"neither tcp nor udp", udp(161, 161), Class::kUdp, icmp, {}},
  };
  ExpectReports(cases);
}

TEST_F(AssetScannerTest, PatternRulesMeetTheirPortEtherTypeAndIpProtocolConditions) {
  rules_.Asset(RuleWith(10, "protocols: [tcp], ports: {src: [[80]]}, prefilter: {pattern: hello}"))
      .Asset(RuleWith(11, "protocols: [eth], prefilter: {pattern: hello}, ethertype: 0x88B5"))
      .Asset(RuleWith(12, "protocols: [ipv4], prefilter: {pattern: hello}, iptype: 1"));
  Build();
  const auto tcp = [](uint16_t from, uint16_t to) {
    return Ethernet().Tcp().Ports(from, to).Payload("hello").Build();
  };
  const auto eth = [](uint16_t type) {
    return Ethernet().EtherType(type).Payload("hello").Build();
  };
  const auto ipv4 = [](uint8_t protocol) {
    return Ethernet().Ipv4().IpProtocol(protocol).Payload("hello").Build();
  };
  const auto icmp = [](api8::Packet& packet) { packet.ipProtocol = 1; };
  // Unlike a port-only rule, a pattern rule respects the direction of its ports: rule 10 wants
  // source 80, and the same payload sent to port 80 reports nothing. The payload matches in every
  // case, so the condition alone makes the difference.
  const std::vector<ScanCase> cases{
      {"from port 80", tcp(80, 40000), Class::kTcp, {}, {10}},
      {"to port 80", tcp(40000, 80), Class::kTcp, {}, {}},
      {"ports of a packet that is neither tcp nor udp", tcp(80, 40000), Class::kTcp, icmp, {}},
      {"its ethertype", eth(0x88B5), Class::kEth, {}, {11}},
      {"another ethertype", eth(0x88B6), Class::kEth, {}, {}},
      {"its ip protocol", ipv4(1), Class::kIpv4, {}, {12}},
      {"another ip protocol", ipv4(2), Class::kIpv4, {}, {}},
  };
  ExpectReports(cases);
}

TEST_F(AssetScannerTest, LlcHeaderConditionReadsOnlyInsideTheFrame) {
  // The length of the condition follows the value: 0xAAAA03 is compared with three bytes at layer
  // 3 and 0xAAAA0300 with four. Each rule has its own pattern, so one frame cannot raise both.
  rules_.Asset(RuleWith(20, "protocols: [llc], prefilter: {pattern: hello}, llcheader: 0xAAAA03"))
      .Asset(RuleWith(21, "protocols: [llc], prefilter: {pattern: world}, llcheader: 0xAAAA0300"));
  Build();
  const auto llc = [](uint8_t ssap, const char* payload) {
    return Ethernet().Llc(0xAA, ssap, 0x03).Payload(payload).Build();
  };
  const Bytes fourBytes = Ethernet().LlcTwoByteControl(0xAA, 0xAA, 0x0300).Payload("world").Build();
  // The payload still holds the pattern, but three header bytes no longer fit into the two that
  // remain. The condition has to fail without reading past the frame.
  const auto twoBytesLeft = [](api8::Packet& packet) {
    packet.l3Offset = static_cast<uint32_t>(packet.frameLength - 2);
  };
  // In 32 bits, this offset plus three bytes would wrap round to 2 and look as if it lay inside
  // the frame, so the bounds check must not be done in that width.
  const auto farOffset = [](api8::Packet& packet) { packet.l3Offset = UINT32_MAX; };
  const std::vector<ScanCase> cases{
      {"its three bytes", llc(0xAA, "hello"), Class::kLlc, {}, {20}},
      {"another ssap", llc(0xAB, "hello"), Class::kLlc, {}, {}},
      {"its four bytes", fourBytes, Class::kLlc, {}, {21}},
      {"three bytes against four", llc(0xAA, "world"), Class::kLlc, {}, {}},
      {"two bytes left at layer 3", llc(0xAA, "hello"), Class::kLlc, twoBytesLeft, {}},
      {"layer 3 beyond 4 GiB", llc(0xAA, "hello"), Class::kLlc, farOffset, {}},
  };
  ExpectReports(cases);
}

TEST_F(AssetScannerTest, PortOnlyRulesComeFirstAndARuleIsRaisedOncePerPayload) {
  rules_.Asset(RuleWith(2, "protocols: [tcp], ports: {src: [[502]]}"))
      .Asset(
          RuleWith(30, "protocols: [tcp], prefilter: {pattern: abc}, prefilter: {pattern: xyz}"));
  Build();
  // Both patterns belong to rule 30 and each occurs twice, so four possible hits must end in one
  // report. Rule 2 comes first because ports are looked up before the payload is searched.
  const Bytes frame = Ethernet().Tcp().Ports(502, 40000).Payload("xyz abc abc xyz").Build();
  EXPECT_THAT(Scan(HostPacket(frame), Class::kTcp), ElementsAre(2, 30));
}

// An empty payload is not handed to Hyperscan, where a pattern that matches empty would hit.
TEST_F(AssetScannerTest, EmptyPayloadRunsOnlyThePortOnlyRules) {
  // The expression matches the empty string, so it hits the payload "z" although that holds no q.
  // An empty payload would hit as well if it were searched.
  rules_.Asset(RuleWith(2, "protocols: [tcp], ports: {src: [[502]]}"))
      .Asset(RuleWith(31, "protocols: [tcp], prefilter: {pattern: 'q*', flags: V}"));
  Build();
  const Bytes empty = Ethernet().Tcp().Ports(502, 40000).Build();
  const Bytes some = Ethernet().Tcp().Ports(502, 40000).Payload("z").Build();
  EXPECT_THAT(Scan(HostPacket(empty), Class::kTcp), ElementsAre(2));
  EXPECT_THAT(Scan(HostPacket(some), Class::kTcp), ElementsAre(2, 31));
}

TEST_F(AssetScannerTest, WithoutPatternRulesNothingIsScanned) {
  // The pattern rule that other port tests add is left out here, so the database stays uncompiled.
  // Then even a port-only rule whose port fits on both sides reports nothing.
  rules_.Asset(RuleWith(2, "protocols: [tcp], ports: {src: [[502]]}"));
  Build();
  ASSERT_FALSE(rules_.AssetDb()->IsCompiled());
  const Bytes frame = Ethernet().Tcp().Ports(502, 502).Build();
  EXPECT_THAT(Scan(HostPacket(frame), Class::kTcp), IsEmpty());
}

TEST_F(AssetScannerTest, ClassesAndIdsOutsideTheDatabaseReportNothing) {
  rules_.Asset(RuleWith(10, "protocols: [tcp], prefilter: {pattern: hello}"));
  AssetScanner& scanner = Build();
  const Bytes frame = Ethernet().Tcp().Payload("hello").Build();
  const api8::Packet packet = HostPacket(frame);
  // These numbers name no class of the database, below as well as above its range, and must be
  // turned away before they are used to look anything up.
  for (const auto protocolClass : {0, 9, 0xFFFF}) {
    EXPECT_THAT(Scan(packet, static_cast<Class>(protocolClass)), IsEmpty()) << protocolClass;
  }

  const PacketPayload payload = PayloadOf(packet);
  // The context holds plain pointers to the scanner, packet and payload, so all three must outlive
  // the handler calls. The last member starts as an empty exception.
  HyperscanMatchContext context{&scanner, &packet, &payload, nullptr};
  const uint32_t ruleCount = rules_.AssetDb()->RuleCount();
  // The database's ids run from 0 to the rule count less one, which makes the count itself the
  // first id out of range. Such an id is ignored, and the return value 0 lets a scan go on.
  for (const unsigned int id : {ruleCount, ruleCount + 1, UINT_MAX}) {
    EXPECT_EQ(AssetScanner::OnHyperscanMatch(id, 0, 0, 0, &context), 0) << id;
  }
  EXPECT_THAT(ReportedRules(callback_), IsEmpty());
  EXPECT_EQ(AssetScanner::OnHyperscanMatch(0, 0, 0, 0, &context), 0);
  EXPECT_THAT(ReportedRules(callback_), ElementsAre(10));
}

// The callback's exception must not unwind through Hyperscan: the handler stops the scan, and
// Scan rethrows it once hs_scan has returned.
TEST_F(AssetScannerTest, HostCallbackExceptionStopsTheScanAndLeavesScan) {
  rules_.Asset(RuleWith(40, "protocols: [tcp], prefilter: {pattern: aaa}"))
      .Asset(RuleWith(41, "protocols: [tcp], prefilter: {pattern: bbb}"));
  Build();
  const Bytes frame = Ethernet().Tcp().Payload("aaa bbb").Build();
  const api8::Packet packet = HostPacket(frame);

  callback_.armed = true;
  EXPECT_THROW(scanner_->Scan(packet, PayloadOf(packet), Class::kTcp), HostFailure);
  // The callback records a report before it throws, so rule 40 is listed; rule 41, whose text
  // comes later in the payload, is not reached.
  EXPECT_THAT(ReportedRules(callback_), ElementsAre(40));

  const PacketPayload payload = PayloadOf(packet);
  // Calls the handler without Hyperscan in between, to see what Scan hides: the nonzero return
  // value that ends the search, and the exception left in the context.
  HyperscanMatchContext context{scanner_.get(), &packet, &payload, nullptr};
  EXPECT_NE(AssetScanner::OnHyperscanMatch(1, 0, 0, 0, &context), 0);
  EXPECT_THROW(std::rethrow_exception(context.error), HostFailure);

  // The scratch survives a stopped scan.
  callback_.armed = false;
  EXPECT_THAT(Scan(packet, Class::kTcp), ElementsAre(40, 41));
}

TEST_F(AssetScannerTest, EachScannerClonesTheScratchOfEveryClassWithPatterns) {
  rules_.Asset(RuleWith(10, "protocols: [tcp, udp], prefilter: {pattern: hello}"));
  AssetScanner& first = Build();
  // Hyperscan allows a scratch to serve one scan at a time, so two scanners on the same database
  // each need their own. Their clones must differ from each other and from the one the database
  // holds.
  const std::unique_ptr<AssetScanner> second =
      AssetScanner::Create(rules_.AssetDb(), &callback_, rules_.Context());

  ASSERT_EQ(first.ScratchCount(), AssetDatabase::kClassCount);
  for (std::size_t protocolClass = 0; protocolClass < first.ScratchCount(); ++protocolClass) {
    // These are the positions of the two classes the rule names. The others have no patterns, so
    // their scratch stays null.
    const bool hasPatterns = protocolClass == 3 || protocolClass == 4;
    SCOPED_TRACE(protocolClass);
    EXPECT_EQ(first.Scratch(protocolClass) != nullptr, hasPatterns);
    if (hasPatterns) {
      EXPECT_NE(first.Scratch(protocolClass), second->Scratch(protocolClass));
      EXPECT_NE(first.Scratch(protocolClass),
                rules_.AssetDb()->ClassDatabase(protocolClass).Scratch());
    }
  }
}

TEST_F(AssetScannerTest, CreationRefusesANullDatabase) {
  // The exception is caught by hand because its text is checked too. FAIL covers a creation that
  // succeeds, and an exception of an unrelated type escapes and fails the test.
  try {
    AssetScanner::Create(nullptr, &callback_, rules_.Context());
    FAIL() << "created";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(), "Unable to create asset scanner. Invalid asset database pointer");
  }
}

}  // namespace
}  // namespace asset_discovery::test

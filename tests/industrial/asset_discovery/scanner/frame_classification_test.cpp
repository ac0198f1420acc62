/*
 * Checks how a complete scanner sorts frames into classes and what Scan returns for them. Tables
 * of FrameCase pair a built frame with an optional change to the host's record; Expect scans each
 * one and compares the return code and the reported rule ids, order included. The fixture's two
 * scanners differ in the vendor rule alone, which shows what the vendor lookup adds. The cases
 * also pin an order of work: the skip flag is settled first, then the vendor lookup, then the
 * payload offsets and the LLC header, so a frame that fails can still have reported its vendor.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/precondition.h"
#include "scanner/scanner.h"
#include "scanning_fixture.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Returned for a vendor-only packet when the scanner has no vendor rules. The literal does not fit
// a signed 32-bit integer, hence the cast; the result is negative.
constexpr int32_t kNoVendorScanner = static_cast<int32_t>(0x80000042u);
// Returned by Scan for an LLC header it cannot use, and by GetLastRuleId before the first hit.
constexpr int32_t kFailure = static_cast<int32_t>(0x8000004Bu);

constexpr uint32_t kVendorRule = 50;
constexpr uint32_t kFingerprintRule = 60;
// The first three bytes are the prefix 00:1A:2B that the vendor rule lists.
constexpr std::string_view kVendorMac = "00:1a:2b:00:00:01";

// Rule n (1 to 8) matches "probe" in the payload of class n only.
void AddClassRules(RuleSet& rules) {
  // The order fixes the ids that the tests expect, from eth as 1 to llc as 8; a new name belongs
  // at the end.
  const char* names[] = {"eth", "ipv4", "tcp", "udp", "goose", "lldp", "cdp", "llc"};
  uint32_t id = 1;
  for (const char* name : names) {
    rules.Asset(
        RuleWith(id++, std::string("protocols: [") + name + "], prefilter: {pattern: probe}"));
  }
}

// A scanner over the class rules, with a fingerprint rule for SYN segments of window 8192 and,
// when asked, a vendor rule for kVendorMac.
struct ScannerUnderTest {
  // Rules have to be complete before Compile, and the scanner comes after it. The scanner reports
  // through the address of this object's callback, so the object has to stay where it was built.
  explicit ScannerUnderTest(bool withVendor) {
    AddClassRules(rules);
    rules.Fingerprint(
        RuleWith(kFingerprintRule, "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [[8192]]"));
    if (withVendor) {
      rules.Vendor(RuleWith(kVendorRule, "host: {vendor: V}, vendor_mac_list: ['00:1A:2B']"));
    }
    rules.Compile();
    scanner = rules.Scanner(&callback);
  }

  // The code of Scan, with the reported rules in `reported`.
  int32_t Scan(const api8::Packet& packet, std::vector<uint32_t>& reported) {
    // Clearing first limits `reported` to this packet. When the scanner throws, `reported` is
    // never filled, so tests that expect an exception call the scanner directly and read the
    // callback themselves.
    callback.Clear();
    const int32_t code = scanner->Scan(packet).code;
    reported = ReportedRules(callback);
    return code;
  }

  RuleSet rules;
  ThrowingCallback callback;
  std::unique_ptr<AssetDiscoveryScanner> scanner;
};

using Adjust = std::function<void(api8::Packet&)>;

struct FrameCase {
  std::string what;
  Bytes frame;
  Adjust adjust;  // changes the host's record; may be empty
  int32_t code;
  std::vector<uint32_t> reported;
};

class FrameClassificationTest : public ::testing::Test {
 protected:
  // Disarmed, the callbacks record reports instead of throwing HostFailure. The test of host
  // exceptions arms one again.
  FrameClassificationTest() {
    withVendor_.callback.armed = false;
    withoutVendor_.callback.armed = false;
  }

  static void Expect(ScannerUnderTest& scanner, const std::vector<FrameCase>& cases) {
    for (const FrameCase& c : cases) {
      // A fresh record per case keeps one case's adjustment out of the next.
      api8::Packet packet = HostPacket(c.frame);
      // Calling an empty std::function would throw, so cases that give {} skip this step.
      if (c.adjust) {
        c.adjust(packet);
      }
      std::vector<uint32_t> reported;
      EXPECT_EQ(scanner.Scan(packet, reported), c.code) << c.what;
      EXPECT_EQ(reported, c.reported) << c.what;
    }
  }

  ScannerUnderTest withVendor_{true};
  ScannerUnderTest withoutVendor_{false};
};

Adjust Flags(uint32_t bits) {
  return [bits](api8::Packet& packet) { packet.packetFlags.SetValue(bits); };
}

// Changes the host's record and leaves the bytes of the frame alone, so the two can disagree.
Adjust EtherType(uint16_t type) {
  return [type](api8::Packet& packet) { packet.etherType = type; };
}

TEST_F(FrameClassificationTest, EachFrameIsScannedAsItsClass) {
  // Starts with the same two 0x42 bytes as the LLC frames below and keeps "probe" at offset 100,
  // well behind any such header.
  const Bytes mplsPayload = [] {
    Bytes bytes{0x42, 0x42, 0x03};
    bytes.resize(2048, 'x');
    const std::string probe = "probe";
    std::copy(probe.begin(), probe.end(), bytes.begin() + 100);
    return bytes;
  }();
  // The payload "probe" satisfies the prefilter of all eight class rules, so the single id
  // reported names the class and shows that the other seven were not tried. The last two cases
  // show that the CDP address does not decide alone: the MPLS frame becomes class 7, while UDP to
  // the same address stays class 4.
  const std::vector<FrameCase> cases{
      {"IPv6", Ethernet().EtherType(0x86DD).Payload("probe").Build(), {}, 0, {1}},
      {"ICMP", Ethernet().Ipv4().IpProtocol(1).Payload("probe").Build(), {}, 0, {2}},
      {"TCP", Ethernet().Tcp().Payload("probe").Build(), {}, 0, {3}},
      {"UDP", Ethernet().Udp().Payload("probe").Build(), {}, 0, {4}},
      {"GOOSE", Ethernet().Goose().Payload("probe").Build(), {}, 0, {5}},
      {"LLDP", Ethernet().Lldp().Payload("probe").Build(), {}, 0, {6}},
      {"CDP", Ethernet().Cdp().Payload("probe").Build(), {}, 0, {7}},
      {"802.3", Ethernet().Llc(0x42, 0x42).Payload("probe").Build(), {}, 0, {8}},
      {"TCP behind 802.1Q", Ethernet().Vlan(5).Tcp().Payload("probe").Build(), {}, 0, {3}},
      {"802.3 behind 802.1Q",
       Ethernet().Vlan(5).Llc(0x42, 0x42).Payload("probe").Build(),
       {},
       0,
       {8}},
      {"802.3 behind QinQ",
       Ethernet().QinQ(1, 2).Llc(0x42, 0x42).Payload("probe").Build(),
       {},
       0,
       {8}},
      {"CDP behind QinQ", Ethernet().QinQ(1, 2).Cdp().Payload("probe").Build(), {}, 0, {7}},
      {"TCP behind MPLS", Ethernet().Mpls(16).Tcp().Payload("probe").Build(), {}, 0, {3}},
      {"MPLS to the CDP address",
       Ethernet().Destination(kCdpMulticastMac).Mpls(16).Payload(mplsPayload).Build(),
       EtherType(0x8847),
       0,
       {7}},
      {"UDP to the CDP address",
       Ethernet().Destination(kCdpMulticastMac).Udp().Payload("probe").Build(),
       {},
       0,
       {4}},
  };
  Expect(withoutVendor_, cases);
}

TEST_F(FrameClassificationTest, FingerprintsAreTriedOnTheFrameBesideTheAssetRules) {
  // The first frame carries both a payload for rule 3 and a matching SYN, and the asset rule is
  // reported before the fingerprint. The second has no payload, which leaves the fingerprint
  // alone.
  const std::vector<FrameCase> cases{
      {"SYN with a payload",
       Ethernet().Tcp().Syn().Window(8192).Payload("probe").Build(),
       {},
       0,
       {3, kFingerprintRule}},
      {"SYN behind 802.1Q",
       Ethernet().Vlan(5).Tcp().Syn().Window(8192).Build(),
       {},
       0,
       {kFingerprintRule}},
  };
  Expect(withoutVendor_, cases);
}

TEST_F(FrameClassificationTest, SkipAndVendorOnlyFlags) {
  using F = api8::PacketFlags;
  const Bytes frame = Ethernet().Source(kVendorMac).Tcp().Payload("probe").Build();
  // An offset like this makes an ordinary scan throw. With the vendor-only flag Scan returns 0, so
  // the payload offsets are not checked on that path.
  const Adjust badOffsets = [](api8::Packet& packet) {
    packet.packetFlags.SetValue(F::kVendorOnly);
    packet.payloadBegin = UINT32_MAX;
  };
  // One vendor hit shows up as two entries of kVendorRule. Skip suppresses even the vendor lookup,
  // unless the force flag is set as well, which restores the full result.
  Expect(withVendor_,
         {
             {"no flags", frame, {}, 0, {kVendorRule, kVendorRule, 3}},
             {"skip", frame, Flags(F::kSkip), 0, {}},
             {"skip, scanned all the same",
              frame,
              Flags(F::kSkip | F::kForceScan),
              0,
              {kVendorRule, kVendorRule, 3}},
             {"vendor only", frame, Flags(F::kVendorOnly), 0, {kVendorRule, kVendorRule}},
             {"vendor only, bad offsets", frame, badOffsets, 0, {kVendorRule, kVendorRule}},
         });
  // Skip is decided before vendor-only: with both flags the missing vendor rules are not
  // complained about and the code is 0.
  Expect(withoutVendor_,
         {
             {"vendor only", frame, Flags(F::kVendorOnly), kNoVendorScanner, {}},
             {"skip and vendor only", frame, Flags(F::kSkip | F::kVendorOnly), 0, {}},
         });
}

TEST_F(FrameClassificationTest, PayloadOffsetsOutsideTheFrameThrowAfterTheVendorLookup) {
  const Bytes frame = Ethernet().Source(kVendorMac).Tcp().Payload("probe").Build();
  struct Offsets {
    uint32_t begin;
    uint32_t end;
  };
  const auto length = static_cast<uint32_t>(frame.size());
  // Covers a start behind the frame, an end before the start (10 to 9), an end one byte too far,
  // and the largest start with an end of 0.
  for (const Offsets offsets :
       {Offsets{length + 1, length + 1}, Offsets{10, 9}, Offsets{0, length + 1},
        Offsets{10, length + 1}, Offsets{UINT32_MAX, 0}}) {
    SCOPED_TRACE(testing::Message() << offsets.begin << " to " << offsets.end);
    api8::Packet packet = HostPacket(frame);
    packet.payloadBegin = offsets.begin;
    packet.payloadEnd = offsets.end;
    // Cleared by hand because the throwing call bypasses the helper that does it; otherwise vendor
    // reports would pile up over the loop.
    withVendor_.callback.Clear();
    EXPECT_THROW(withVendor_.scanner->Scan(packet), PreconditionFailure);
    EXPECT_THAT(ReportedRules(withVendor_.callback), ElementsAre(kVendorRule, kVendorRule));
  }

  api8::Packet atTheEnd = HostPacket(frame);
  // Start and end may both equal the length: that is an empty payload, not an offset outside the
  // frame.
  atTheEnd.payloadBegin = atTheEnd.payloadEnd = length;
  std::vector<uint32_t> reported;
  EXPECT_EQ(withVendor_.Scan(atTheEnd, reported), 0);
}

TEST_F(FrameClassificationTest, NullFrameDataWithALengthThrowsAfterTheVendorLookup) {
  const Bytes frame = Ethernet().Source(kVendorMac).Tcp().Payload("probe").Build();
  api8::Packet packet = HostPacket(frame);
  packet.frameData = nullptr;
  EXPECT_THROW(withVendor_.scanner->Scan(packet), PreconditionFailure);
  // The vendor is found although frameData is null, so its lookup does not depend on that pointer.
  EXPECT_THAT(ReportedRules(withVendor_.callback), ElementsAre(kVendorRule, kVendorRule));

  // No data and no length is an empty frame.
  packet.frameLength = 0;
  // The payload offsets have to shrink with the length, since any beyond it would throw as in the
  // test above.
  packet.l2End = packet.l3Offset = packet.payloadBegin = packet.payloadEnd = 0;
  std::vector<uint32_t> reported;
  EXPECT_EQ(withVendor_.Scan(packet, reported), 0);
}

TEST_F(FrameClassificationTest, FramesWithoutAUsableLlcHeader) {
  // An LLC header takes at least three bytes (two addresses and a control field), so a length
  // field of 2 cannot hold one, although the frame itself carries more.
  const Bytes shortLength =
      Ethernet().Source(kVendorMac).Llc(0x42, 0x42).LengthField(2).Payload("probe").Build();
  const Bytes shortLengthToCdp = Ethernet()
                                     .Source(kVendorMac)
                                     .Destination(kCdpMulticastMac)
                                     .Llc(0x42, 0x42)
                                     .LengthField(2)
                                     .Payload("probe")
                                     .Build();
  const Bytes llc = Ethernet().Llc(0x42, 0x42).Payload("probe").Build();
  const auto frameLength = static_cast<uint32_t>(llc.size());
  const Adjust endBeyondFrame = [](api8::Packet& packet) {
    packet.l2End = static_cast<uint32_t>(packet.frameLength + 1);
  };
  const Adjust offsetBeyondEnd = [](api8::Packet& packet) { packet.l2Offset = packet.l2End + 1; };
  // The region lies within the frame but holds no bytes, unlike the two before it, whose bounds
  // are wrong.
  const Adjust emptyRegion = [frameLength](api8::Packet& packet) {
    packet.l2Offset = packet.l2End = frameLength;
  };
  // Taking one byte off the region makes the length field claim one more than the region holds.
  const Adjust shortRegion = [](api8::Packet& packet) { packet.l2End -= 1; };
  // The vendor is reported in both cases, but the code differs: the plain LLC frame still fails,
  // while the one to the CDP address returns 0. Without a vendor hit, in the next table, both
  // fail.
  const std::vector<FrameCase> vendorCases{
      {"length 2", shortLength, {}, kFailure, {kVendorRule, kVendorRule}},
      {"length 2 to the CDP address", shortLengthToCdp, {}, 0, {kVendorRule, kVendorRule}},
  };
  Expect(withVendor_, vendorCases);
  const std::vector<FrameCase> cases{
      {"length 2", shortLength, {}, kFailure, {}},
      {"length 2 to the CDP address", shortLengthToCdp, {}, kFailure, {}},
      {"region ends beyond the frame", llc, endBeyondFrame, kFailure, {}},
      {"region starts behind its end", llc, offsetBeyondEnd, kFailure, {}},
      {"empty region", llc, emptyRegion, kFailure, {}},
      {"region ends before the length", llc, shortRegion, kFailure, {}},
      {"the whole frame", llc, {}, 0, {8}},
  };
  Expect(withoutVendor_, cases);
}

TEST_F(FrameClassificationTest, LastRuleIdIsTheLatestHitEvenWithoutReports) {
  // Uses a rule set and scanner of its own, because a scanner without any hit is needed to begin
  // with.
  RuleSet rules;
  rules
      .Asset(
          "{id: 70, confidence: 70, message: m, protocols: [udp], ports: {dst: [[9999]]}, "
          "asset: {type: software, key: AssetKey_Model, pattern: 'none(\\d+)'}}")
      .Asset(RuleWith(71, "protocols: [udp], prefilter: {pattern: probe}"));
  rules.Compile();
  RecordingCallback callback;
  const std::unique_ptr<AssetDiscoveryScanner> scanner = rules.Scanner(&callback);

  // An arbitrary value that must survive the failing call: the output is written on success only.
  uint64_t id = 777;
  EXPECT_EQ(scanner->GetLastRuleId(&id).code, kFailure);
  EXPECT_EQ(id, 777u);

  // The protocol and port 9999 satisfy rule 70, but "x" does not match its asset pattern, so the
  // rule counts as hit while the callback hears nothing.
  const Bytes silent = Ethernet().Udp().Ports(40000, 9999).Payload("x").Build();
  EXPECT_EQ(scanner->Scan(HostPacket(silent)).code, 0);
  EXPECT_THAT(callback.Calls(), IsEmpty());
  EXPECT_EQ(scanner->GetLastRuleId(&id).code, 0);
  EXPECT_EQ(id, 70u);

  const Bytes probe = Ethernet().Udp().Payload("probe").Build();
  const Bytes other = Ethernet().EtherType(0x86DD).Payload("x").Build();
  // Rule 71 hits on the first of these frames and nothing on the second, which must leave 71 in
  // place: the id is that of the latest hit, not of the latest frame.
  scanner->Scan(HostPacket(probe));
  scanner->Scan(HostPacket(other));
  EXPECT_EQ(scanner->GetLastRuleId(&id).code, 0);
  EXPECT_EQ(id, 71u);

  EXPECT_THROW(scanner->GetLastRuleId(nullptr), PreconditionFailure);
}

TEST_F(FrameClassificationTest, HostCallbackExceptionsLeaveScan) {
  // Each frame is built to trigger one kind of rule, so the exception leaves from the vendor,
  // asset and fingerprint reports in turn.
  const std::vector<std::pair<std::string, Bytes>> frames{
      {"vendor", Ethernet().Source(kVendorMac).EtherType(0x86DD).Build()},
      {"asset", Ethernet().Tcp().Payload("probe").Build()},
      {"fingerprint", Ethernet().Tcp().Syn().Window(8192).Build()},
  };
  // The same scanner takes all three frames, so it also has to keep reporting after an exception
  // has left an earlier Scan.
  withVendor_.callback.armed = true;
  for (const auto& [what, frame] : frames) {
    EXPECT_THROW(withVendor_.scanner->Scan(HostPacket(frame)), HostFailure) << what;
  }
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Tests how a factory turns rule files into a scanner: which sub-scanners creation adds, which
 * lines it traces and what the finished scanner reports. The fixture packs rule texts into an
 * archive, builds a factory from it and clears the tracer, so a test that calls CreateScanner next
 * can compare the creation lines from the first one on. Frames then go through Scan, and the
 * results are read from the recording callback, the profiler and GetLastRuleId. Tracer, profiler
 * and callback belong to the fixture, so they outlive the factories and scanners, which are locals
 * of the test bodies.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/trace_levels.h"
#include "factory/asset_discovery_factory.h"
#include "support/counting_profiler.h"
#include "support/frame_builder.h"
#include "support/recording_callback.h"
#include "support/recording_tracer.h"
#include "support/test_data.h"
#include "support/zip_builder.h"

namespace asset_discovery::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Line = RecordingTracer::Line;

// The literal is above the int32_t maximum, so it is written unsigned and cast; the code is
// negative. GetLastRuleId returns it while a scanner has no hit yet.
constexpr int32_t kFailure = static_cast<int32_t>(0x8000004Bu);

// At the number the host's tracer sees.
Line Debug(const std::string& text) {
  // A literal instead of kTraceDebug, so the line comparisons fail if the number that reaches the
  // tracer changes.
  return {800, kAssetDiscoveryPrefix + text};
}

const std::string kVendorRules =
    "vendor_rule: {id: 50, confidence: 50, message: m, host: {vendor: Acme}, "
    "vendor_mac_list: ['00:1A:2B']}\n";
const std::string kPortOnlyRules =
    "asset_rule: {id: 10, confidence: 10, message: m, protocols: [udp], ports: {dst: [[161]]}, "
    "asset: {type: software, key: AssetKey_Model, description: Agent}}\n";
// Unlike the port-only rule, this one has a prefilter pattern, which gives the asset database
// something to compile.
const std::string kPatternRules =
    "asset_rule: {id: 11, confidence: 11, message: m, protocols: [tcp], "
    "prefilter: {pattern: probe}, asset: {type: software, key: AssetKey_Model, "
    "description: Probe}}\n";

class ScannerCreationTest : public ::testing::Test {
 protected:
  // A factory loading `ruleFiles` (paths under rules/ to texts), with no protocol stacks and no
  // product attributes; the traces of its creation are dropped.
  std::unique_ptr<AssetDiscoveryFactory> Create(
      const std::vector<std::pair<std::string, std::string>>& ruleFiles,
      const std::string& settings = "") {
    std::vector<ZipEntry> entries;
    for (const auto& [name, text] : ruleFiles) {
      entries.push_back({"rules/" + name, text});
    }
    std::unique_ptr<AssetDiscoveryFactory> factory =
        AssetDiscoveryFactory::Create(&tracer_, &profiler_, "", "attributes: []\n",
                                      BuildZip(entries), settings, 8, ProductArea::kPlexa);
    // ASSERT_NE works only in functions returning void, so a null factory is recorded as a failure
    // here and still returned.
    EXPECT_NE(factory, nullptr);
    tracer_.Clear();
    return factory;
  }

  RecordingTracer tracer_;
  CountingProfiler profiler_;
  RecordingCallback callback_;
};

TEST_F(ScannerCreationTest, WithoutACompiledDatabaseThereIsNoScanner) {
  // Built by the constructor instead of the fixture's Create, so no rules are loaded and no
  // database is compiled.
  const AssetDiscoveryFactory factory(&tracer_, &profiler_, LoadDefaultSettings(), 8,
                                      ProductArea::kPlexa, ProtocolStackTable{});
  tracer_.Clear();
  // The exception named in the trace does not reach the caller: it ends as one error line and a
  // null scanner.
  EXPECT_EQ(factory.CreateScanner(&callback_), nullptr);
  const Line failure{kTraceError, std::string(kAssetDiscoveryPrefix) +
                                      "Unable to create asset discovery scanner: Asset, "
                                      "fingerprint and vendor databases not compiled"};
  EXPECT_THAT(tracer_.Lines(), ElementsAre(Debug("Starting asset discovery scanner creation"),
                                           Debug("Checking database compilation status"),
                                           Debug("Databases not compiled, throwing exception"),
                                           failure, Debug("Returning null scanner")));

  // With debug lines switched off the error line must remain, as it is the host's only explanation
  // for the null result.
  tracer_.Clear();
  tracer_.SetEnabled(kTraceDebug, false);
  EXPECT_EQ(factory.CreateScanner(&callback_), nullptr);
  EXPECT_THAT(tracer_.Lines(), ElementsAre(failure));
}

TEST_F(ScannerCreationTest, OnlyVendorRulesGiveAVendorScannerAlone) {
  const auto factory = Create({{"vendor.yaml", kVendorRules}});
  const std::unique_ptr<api8::IScanner> scanner = factory->CreateScanner(&callback_);
  ASSERT_NE(scanner, nullptr);
  // The list is exact: the asset and fingerprint checks are followed by no creation line of their
  // own, which shows that both sub-scanners were left out.
  EXPECT_THAT(
      tracer_.Lines(),
      ElementsAre(Debug("Starting asset discovery scanner creation"),
                  Debug("Checking database compilation status"), Debug("Creating scanner context"),
                  Debug("Checking asset database compilation status"),
                  Debug("Checking fingerprint database compilation status"),
                  Debug("Checking vendor database compilation status"),
                  Debug("Creating vendor scanner"), Debug("Creating asset discovery scanner")));

  // The source address starts with 00:1a:2b, the prefix listed by rule 50.
  const Bytes frame = Ethernet().Source("00:1a:2b:00:00:01").Tcp().Payload("x").Build();
  api8::Packet packet = HostPacket(frame);
  packet.packetFlags.SetValue(api8::PacketFlags::kVendorOnly);
  EXPECT_EQ(scanner->Scan(packet).code, 0);
  uint64_t id = 0;
  EXPECT_EQ(scanner->GetLastRuleId(&id).code, 0);
  EXPECT_EQ(id, 50u);
}

// Port-only rules compile no pattern database, so they alone make no asset scanner.
TEST_F(ScannerCreationTest, PortOnlyAssetRulesGiveNoAssetScanner) {
  // The vendor rules are there so that one database compiles; with none compiled, creation would
  // return null and there would be nothing to scan with.
  const auto factory = Create({{"vendor.yaml", kVendorRules}, {"asset.yaml", kPortOnlyRules}});
  const std::unique_ptr<api8::IScanner> scanner = factory->CreateScanner(&callback_);
  ASSERT_NE(scanner, nullptr);
  EXPECT_THAT(tracer_.TextsAt(kTraceDebug),
              ::testing::Not(::testing::Contains(kAssetDiscoveryPrefix +
                                                 std::string("Creating asset scanner"))));

  // UDP to port 161 is just what rule 10 asks for, so the empty call list below shows that the
  // rule is not evaluated, not that the frame misses it.
  const Bytes frame = Ethernet().Udp().Ports(40000, 161).Payload("x").Build();
  EXPECT_EQ(scanner->Scan(HostPacket(frame)).code, 0);
  EXPECT_THAT(callback_.Calls(), IsEmpty());
}

TEST_F(ScannerCreationTest, ScannersOfOneFactoryReportIndependently) {
  const auto factory = Create({{"asset.yaml", kPatternRules}}, "enableProfiling: true\n");
  RecordingCallback otherCallback;
  const std::unique_ptr<api8::IScanner> first = factory->CreateScanner(&callback_);
  const std::unique_ptr<api8::IScanner> second = factory->CreateScanner(&otherCallback);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const Bytes frame = Ethernet().Tcp().Payload("probe").Build();

  first->Scan(HostPacket(frame));
  // Stays 0 unless a call writes it.
  uint64_t id = 0;
  EXPECT_EQ(first->GetLastRuleId(&id).code, 0);
  // The last match is kept per scanner: the hit of the first leaves the second without one.
  EXPECT_EQ(second->GetLastRuleId(&id).code, kFailure);
  EXPECT_THAT(otherCallback.Calls(), IsEmpty());
  // Two scanners exist but only one pair of counters, so counters are created at a rule's first
  // hit and not with the scanner.
  EXPECT_THAT(profiler_.Created(), ElementsAre("AD_Count_Rule_11", "AD_Time_Rule_11"));

  second->Scan(HostPacket(frame));
  EXPECT_EQ(second->GetLastRuleId(&id).code, 0);
  EXPECT_EQ(callback_.Calls(), otherCallback.Calls());
  // The second scanner creates its own pair under the same names instead of reusing the first
  // one's.
  EXPECT_THAT(profiler_.Created(), ElementsAre("AD_Count_Rule_11", "AD_Time_Rule_11",
                                               "AD_Count_Rule_11", "AD_Time_Rule_11"));
}

// The rule files of tests/data through a whole factory: the calls a host sees for a few frames.
TEST_F(ScannerCreationTest, ScansFramesWithTheRulesOfADataArchive) {
  std::vector<ZipEntry> entries;
  for (const char* name :
       {"asset_rules.yaml", "protocol_rules.yaml", "fingerprint_rules.yaml", "vendor_rules.yaml"}) {
    entries.push_back({std::string("rules/") + name, ReadDataFile(std::string("rules/") + name)});
  }
  const std::unique_ptr<AssetDiscoveryFactory> factory = AssetDiscoveryFactory::Create(
      &tracer_, &profiler_, ReadDataFile("rules/protocol_stack_table.yaml"),
      ReadDataFile("rules/product_attributes.yaml"), BuildZip(entries), "", 8, ProductArea::kPlexa);
  ASSERT_NE(factory, nullptr);
  const std::unique_ptr<api8::IScanner> scanner = factory->CreateScanner(&callback_);
  ASSERT_NE(scanner, nullptr);
  // Expected ids are looked up by key text in the factory's own index, so the test does not depend
  // on the numbers given out while loading.
  const auto id = [&factory](const char* text) {
    return factory->GetLocalizationIndex().FindKey(text)->id;
  };

  // The start of a Modbus/TCP header, with protocol identifier 0 in the third and fourth bytes.
  // The text behind it supplies the X200 and 1.2 expected as string attributes.
  Bytes modbus{0x00, 0x01, 0x00, 0x00, 0x00, 0x30};
  const std::string text = "VendorName=Acme ProductCode=X200 Revision=1.2";
  modbus.insert(modbus.end(), text.begin(), text.end());
  const Bytes request = Ethernet().Tcp().Ports(40000, 502).Psh().Ack().Payload(modbus).Build();
  const Bytes syn =
      Ethernet().Source("00:1a:2c:d0:00:01").Tcp().Syn().Ttl(64).Window(29200).Build();
  const Bytes snmp = Ethernet().Udp().Ports(40000, 161).Payload("x").Build();
  // An EtherType of IPv6 without a payload, from a source that no vendor rule covers: the scan
  // must succeed and report nothing.
  const Bytes unknown = Ethernet().Source("00:1a:2d:00:00:01").EtherType(0x86DD).Build();

  for (const Bytes* frame : {&request, &syn, &snmp, &unknown}) {
    EXPECT_EQ(scanner->Scan(HostPacket(*frame)).code, 0);
  }
  using namespace call;
  // The callback is not cleared between frames, so this is the sequence of all four scans and
  // depends on the order of the loop above.
  EXPECT_EQ(callback_.Calls(),
            (std::vector<CallbackCall>{
                // the request: protocol rule 2001, then asset rule 1001
                OnHost{90, 4, 2, 0},
                ProtocolStack{502},
                OnHost{80, 4, 2, 0},
                LocalizedAttribute{1, id("HostType_Plc"), 7},
                StringAttribute{4, "X200", 7},
                StringAttribute{9, "1.2", 7},
                // the SYN: vendor rule 4002 (the longer prefix), then fingerprint rule 3001
                OnHost{100, 0, 0, 0},
                LocalizedAttribute{3, id("Bolt Networks"), 7},
                OnHost{70, 3, 0, 0},
                LocalizedAttribute{2, id("Linux"), 7},
                // the datagram: port-only rule 1003
                OnHost{40, 4, 0, 0},
                LocalizedAttribute{1, id("HostType_NetworkDevice"), 7},
                LocalizedAttribute{8, id("SNMP agent"), 7},
            }));
  uint64_t last = 0;
  EXPECT_EQ(scanner->GetLastRuleId(&last).code, 0);
  // Rule 1003 hit on the third frame. The fourth matches nothing and leaves the last match as it
  // was, so a scan does not reset it.
  EXPECT_EQ(last, 1003u);
}

}  // namespace
}  // namespace asset_discovery::test

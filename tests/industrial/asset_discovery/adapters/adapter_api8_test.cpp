/*
 * Puts the API 8 adapter over a real factory and checks what a host gets through it: the factory's
 * answers, the scanner's reports and the rule of the last hit. Adapt builds the factory, keeps a
 * plain pointer to it and moves the ownership into the adapter, so `factory_` may be used only
 * while that adapter lives. The last test builds its factory directly, to reach the case without a
 * scanner.
 */
#include "adapters/asset_discovery_adapter_api8.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/trace_levels.h"
#include "industrial/asset_discovery/factory/factory_fixture.h"
#include "support/frame_builder.h"
#include "support/host_packet.h"
#include "support/recording_callback.h"

namespace asset_discovery::test {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The cast is needed because the value is above the int32_t maximum; as a signed code it is
// negative, -2147483573.
constexpr int32_t kNoRuleHit = static_cast<int32_t>(0x8000004B);
const std::string kPrefix = kAssetDiscoveryPrefix;

class AdapterApi8Test : public FactoryTest {
 protected:
  // The adapter over a factory built from the test data; `factory_` still points at the factory.
  std::unique_ptr<api8::IFactory> Adapt(const FactoryInputs& inputs) {
    std::unique_ptr<AssetDiscoveryFactory> factory = Create(inputs);
    // Taken before the move, which leaves `factory` empty.
    factory_ = factory.get();
    return std::make_unique<api8::AssetDiscoveryFactoryAdapter>(std::move(factory));
  }

  const AssetDiscoveryFactory* factory_ = nullptr;
  RecordingCallback host_;
};

TEST_F(AdapterApi8Test, AnswersForTheFactory) {
  auto adapter = Adapt(FactoryInputs{});
  ASSERT_NE(factory_, nullptr);
  EXPECT_EQ(adapter->GetVersion(), "5.0.0.351");
  EXPECT_EQ(adapter->GetStatus().code, 0);
  EXPECT_EQ(adapter->GetProtocolStackFeatures(),
            ReadDataFile("rules/protocol_stack_features_v3.yaml"));
  EXPECT_EQ(adapter->GetProtocolStackKeys(),
            (std::vector<std::string>{"http", "modbus", "profinet", "s7comm", "snmp"}));
  EXPECT_EQ(adapter->GetLocalizationTable(), factory_->GetLocalizationTable());
}

// Stored entries in order, cut off in the middle of the last one.
std::string TruncatedArchive(const std::vector<ZipEntry>& entries) {
  const std::string whole = BuildZip(entries);
  // Finds the last local file header by its signature. Its fixed part is 30 bytes, so keeping 40
  // cuts ten bytes into the entry's name and also drops the central directory behind it.
  const size_t lastEntry = whole.rfind("PK\x03\x04");
  return whole.substr(0, lastEntry + 40);
}

TEST_F(AdapterApi8Test, EmptyTablesAndAnArchiveThatFailedToReadStillAnswer) {
  FactoryInputs inputs;
  inputs.protocolStackTable.clear();
  inputs.rulesArchive = TruncatedArchive(
      {{"rules/vendor_rules.yaml", ReadDataFile("rules/vendor_rules.yaml"), ZipMethod::kStored},
       {"rules/asset_rules.yaml", ReadDataFile("rules/asset_rules.yaml"), ZipMethod::kStored}});
  auto adapter = Adapt(inputs);
  ASSERT_NE(factory_, nullptr);
  // Proves that the archive really failed to read; otherwise the answers below would say nothing
  // about that case.
  ASSERT_THAT(tracer_.TextsAt(kTraceError),
              Contains(::testing::StartsWith(kPrefix + "Error while reading archive: ")));

  // The status stays 0 despite the traced error, and the cleared protocol stack table gives empty
  // text and no keys.
  EXPECT_EQ(adapter->GetStatus().code, 0);
  EXPECT_EQ(adapter->GetProtocolStackFeatures(), "");
  EXPECT_THAT(adapter->GetProtocolStackKeys(), IsEmpty());
}

TEST_F(AdapterApi8Test, ScannerReportsThroughTheCallbackProxy) {
  auto adapter = Adapt(FactoryInputs{});
  auto scanner = adapter->CreateScanner(&host_);
  ASSERT_NE(scanner, nullptr);

  // 77 is a marker: a call that finds no hit must return its code and leave the output as it was.
  uint64_t lastRule = 77;
  EXPECT_EQ(scanner->GetLastRuleId(&lastRule).code, kNoRuleHit);
  EXPECT_EQ(lastRule, 77u);

  const Bytes banner = Ethernet()
                           .Tcp()
                           .Psh()
                           .Ack()
                           .Ports(80, 49152)
                           .Payload("HTTP/1.0 200 OK\r\nServer: nginx\r\n")
                           .Build();
  EXPECT_EQ(scanner->Scan(HostPacket(banner)).code, 0);
  EXPECT_EQ(host_.Calls(), (std::vector<CallbackCall>{call::OnHost{60, 3, 2, 0},
                                                      call::LocalizedAttribute{1, 19, 7},
                                                      call::StringAttribute{8, "nginx", 7}}));
  // After a scan with a hit the same call succeeds and overwrites the marker with the rule, 1002.
  EXPECT_EQ(scanner->GetLastRuleId(&lastRule).code, 0);
  EXPECT_EQ(lastRule, 1002u);
}

TEST_F(AdapterApi8Test, NoScannerWhenNoDatabaseCompiled) {
  // A factory straight from its constructor: databases empty and not compiled.
  api8::AssetDiscoveryFactoryAdapter adapter(std::make_unique<AssetDiscoveryFactory>(
      &tracer_, &profiler_, LoadDefaultSettings(), 8, ProductArea::kPlexa, ProtocolStackTable{}));
  // A host has to expect null here; the debug line checked next is the trace of it.
  EXPECT_EQ(adapter.CreateScanner(&host_), nullptr);
  EXPECT_THAT(tracer_.Lines(),
              Contains(RecordingTracer::Line{kTraceDebug, kPrefix + "Returning null scanner"}));
}

}  // namespace
}  // namespace asset_discovery::test

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "load_fixture.h"
#include "support/allocated_bytes.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

// A host that creates a factory, scans with it and destroys it again, a thousand times over:
// nothing may be left behind, neither unreachable (LeakSanitizer in the sanitizer build) nor
// still reachable from something the library keeps between runs.
namespace asset_discovery::test {
namespace {

constexpr int kCycles = 1000;
// Cycles before the baseline: function-local tables and the libraries' caches are built then.
constexpr int kWarmUpCycles = 20;
// Far below one lost factory, scanner or Hyperscan database per cycle.
constexpr size_t kGrowthBound = kAllocatedBytesNoise;

// Few rules of each kind and a single Hyperscan pattern, so that creation stays cheap.
constexpr const char* kCycleRules = R"(asset_rule:
  id: 1
  confidence: 80
  message: Controller identification
  protocols: [tcp]
  ports:
    dst: [[502]]
  host:
    type: HostType_Plc
    key: dst_ip
  prefilter:
    pattern: 'Rev='
  asset:
    type: software
    key: AssetKey_SoftwareVersion
    param_loc: 'Revision {0}.{1}'
    pattern: 'Rev=(\d+)\.(\d+)'
  asset:
    type: hardware
    key: AssetKey_Model
    pattern: 'Model=(\w+)'
    post_processor: convert_to_printable

asset_rule:
  id: 2
  confidence: 40
  message: SNMP agent port
  protocols: [udp]
  ports:
    dst: [[161]]
  host:
    key: dst_ip
  asset:
    type: software
    key: AssetKey_SoftwareModel
    description: SNMP agent

protocol_rule:
  id: 3
  confidence: 90
  message: S7 communication
  protocols: [tcp]
  ports:
    dst: [[102]]
  host:
    key: dst_ip
    role: server
  asset:
    type: software
    key: ProtocolStack_Key
    description: s7comm

fingerprint_rule:
  id: 4
  confidence: 70
  message: Linux TCP stack
  host:
    key: src_ip
  asset:
    type: software
    key: AssetKey_Os
    description: Linux
  ttl: [[64]]
  tcp_flags: [syn]
  tcp_win_size: [[29200]]

vendor_rule:
  id: 5
  confidence: 100
  message: Acme Automation interfaces
  host:
    vendor: Acme Automation
  asset:
    type: hardware
    key: AssetKey_Model
    description: Acme I/O
  vendor_mac_list:
    - 00:1A:2B
)";

// Every level on; the lines are formatted and dropped.
class DiscardingTracer : public component_framework::ITracer {
 public:
  component_framework::Result IsEnabled(uint32_t /*level*/) override {
    return component_framework::Result(0);
  }
  component_framework::Result Write(uint32_t /*level*/, const char* /*text*/,
                                    size_t /*length*/) override {
    return component_framework::Result(0);
  }
};

// A fresh counter for every request, owned by whoever asked for it.
class FreshCounterProfiler : public component_framework::IProfiler {
 public:
  component_framework::Result CreateCounter(
      const std::string& /*name*/,
      std::shared_ptr<component_framework::ProfilerCounter>& counter) override {
    counter = std::make_shared<CountingProfiler::Counter>();
    return component_framework::Result(0);
  }
};

std::vector<CapturedFrame> CycleFrames() {
  return {
      {1, TcpPayloadTo(502, BytesOf("Model=PX340 Rev=2.70 Rev=3.1"))},
      {2, Ethernet().Udp().Ports(50000, 161).Payload("public").Build()},
      {3, TcpPayloadTo(102, Bytes{0x03, 0x00, 0x00, 0x16})},
      {4, Ethernet().Tcp().Syn().Ttl(64).Window(29200).Build()},
      {5, Ethernet().Source("00:1a:2b:00:00:01").Udp().Payload("x").Build()},
  };
}

TEST(FactoryCyclesTest, RepeatedCreateScanDestroyLeavesNothingBehind) {
  LoadTexts texts;
  texts.rulesArchive = BuildZip({{"rules/cycle_rules.yaml", kCycleRules}});
  DiscardingTracer tracer;
  FreshCounterProfiler profiler;
  const CaptureReplay replay(CycleFrames());

  ScanLog first;
  size_t baseline = 0;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    if (cycle == kWarmUpCycles) {
      baseline = AllocatedBytes();
    }
    const PluginFactory factory(texts, &tracer, &profiler);
    ASSERT_NE(factory.get(), nullptr) << "cycle " << cycle;
    // A second scanner lives beside the one ScanFrames makes: both share the databases.
    RecordingCallback otherCallback;
    const std::unique_ptr<api8::IScanner> other = factory.get()->CreateScanner(&otherCallback);
    ASSERT_NE(other, nullptr) << "cycle " << cycle;
    const ScanLog log = ScanFrames(*factory.get(), replay.Packets());
    for (const api8::Packet& packet : replay.Packets()) {
      other->Scan(packet);
    }
    ASSERT_EQ(otherCallback.Calls().size(), CallCount(log)) << "cycle " << cycle;
    if (cycle == 0) {
      ASSERT_EQ(log.error, "");
      ASSERT_GT(CallCount(log), 0u);
      first = log;
    } else {
      // Nothing is kept between runs, so every run reports the same.
      ASSERT_TRUE(SameLog(first, log)) << "cycle " << cycle;
    }
  }
  const size_t end = AllocatedBytes();
  EXPECT_LT(end, baseline + kGrowthBound) << "grew from " << baseline << " to " << end << " bytes";
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

}  // namespace
}  // namespace asset_discovery::test

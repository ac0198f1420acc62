/*
 * Checks that a pattern search the engine gives up on looks the same to a host of each API version
 * from 1 to 7. Build puts the rule of one hostile case behind the chain of adapters, and Scan
 * sends a frame through it and hands back the code, the recorded calls and the warnings. Build has
 * to come first, as Scan uses its scanner and its table of names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adapter_chain.h"
#include "adapters/asset_discovery_adapter_api8.h"
#include "common/trace_levels.h"
#include "industrial/asset_discovery/factory/factory_fixture.h"
#include "industrial/asset_discovery/scanner/hostile_payloads.h"
#include "support/host_packet.h"
#include "support/packet_layouts.h"
#include "support/recording_callback_versions.h"

namespace asset_discovery::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

template <typename VersionConstant>
class AbandonedHitChainTest : public FactoryTest {
 protected:
  static constexpr unsigned kVersion = VersionConstant::value;

  // A factory over the rules of `c` behind the adapters down to kVersion, and a scanner of it.
  void Build(const HostilePatternCase& c) {
    scanner_.reset();  // every scanner goes before its factory
    FactoryInputs inputs;
    inputs.rulesArchive = BuildZip({{"rules/hostile.yaml", HostileRuleFile(c)}});
    inputs.settings = kHostileBudgetSettings;
    std::unique_ptr<AssetDiscoveryFactory> factory = Create(inputs);
    ASSERT_NE(factory, nullptr);
    // Read now, because the next statement moves the factory into the adapter.
    table_ = factory->GetLocalizationTable();
    chain_ = AdapterChain<kVersion>(
        std::make_unique<api8::AssetDiscoveryFactoryAdapter>(std::move(factory)));
    scanner_ = chain_->CreateScanner(&host_);
    ASSERT_NE(scanner_, nullptr);
  }

  int32_t Scan(const std::string& payload, std::vector<std::string>& summary,
               std::vector<std::string>& warnings) {
    // The callback and the tracer live as long as the fixture, so without clearing them a scan
    // would also show the calls and warnings of the one before.
    host_.Clear();
    tracer_.Clear();
    const Bytes frame = HostileFrame(payload);
    const int32_t code =
        scanner_->Scan(InLayoutOf<kVersion>(HostPacket(frame, kHostileTimestampUs))).code;
    summary = CallSummary(host_.Calls(), [this](uint32_t id) {
      for (const LocalizationEntry& entry : table_) {
        if (entry.id == id) {
          return entry.key;
        }
      }
      // An id outside the table shows as ?. The std::string is spelled out because both returns of
      // the lambda must have one type.
      return std::string("?");
    });
    warnings = tracer_.TextsAt(kTraceWarning);
    return code;
  }

  std::vector<LocalizationEntry> table_;
  RecordingCallbackApi<kVersion> host_;
  std::unique_ptr<typename industrial_pdk::AssetDiscoveryApi<kVersion>::Factory> chain_;
  // Declared last, so it is destroyed first: before the chain that made it and the callback it was
  // given.
  std::unique_ptr<typename industrial_pdk::AssetDiscoveryApi<kVersion>::Scanner> scanner_;
};

TYPED_TEST_SUITE(AbandonedHitChainTest, OlderApiVersions, ApiVersionName);

// What the engine's scanner does with a failing search reaches an older host unchanged: the code,
// the reports around the abandoned hit, and a next frame scanned as usual.
TYPED_TEST(AbandonedHitChainTest, FailingPatternSearchReachesTheHostAsItsCode) {
  for (const HostilePatternCase& c : HostilePatternCases()) {
    SCOPED_TRACE(c.what);
    this->Build(c);
    std::vector<std::string> summary;
    std::vector<std::string> warnings;

    EXPECT_EQ(this->Scan(c.hostile, summary, warnings), kScanFailure);
    EXPECT_EQ(summary, HostileFrameSummary());
    EXPECT_THAT(warnings, ElementsAre(StartsWith(kAbandonedRule20Line)));

    // Uses the same scanner as the hostile frame; a new Build here would hide state left over from
    // the abandoned search.
    EXPECT_EQ(this->Scan(c.benign, summary, warnings), 0);
    EXPECT_EQ(summary, BenignFrameSummary(c));
    EXPECT_THAT(warnings, IsEmpty());
  }
}

}  // namespace
}  // namespace asset_discovery::test

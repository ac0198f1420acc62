#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/trace_levels.h"
#include "hostile_scanner.h"
#include "scanning_fixture.h"

namespace asset_discovery::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The failing hit is given up where it failed, the other hits and the other sub-scanner report
// as usual, Scan tells with its code, and the scanner serves the next frame normally.
TEST(AbandonedHitTest, FailingPatternSearchAbandonsItsHitOnly) {
  for (const HostilePatternCase& c : HostilePatternCases()) {
    SCOPED_TRACE(c.what);
    HostileScanner scanner(c);
    std::vector<std::string> summary;
    std::vector<std::string> warnings;

    EXPECT_EQ(scanner.Scan(c.hostile, summary, warnings), kScanFailure);
    EXPECT_EQ(summary, HostileFrameSummary());
    ASSERT_THAT(warnings, ElementsAre(StartsWith(kAbandonedRule20Line)));
    // The budget counts work, not time: the frame fails the same way on every run.
    std::vector<std::string> again;
    std::vector<std::string> againWarnings;
    EXPECT_EQ(scanner.Scan(c.hostile, again, againWarnings), kScanFailure);
    EXPECT_EQ(again, summary);
    EXPECT_EQ(againWarnings, warnings);
    uint64_t lastRule = 0;
    EXPECT_EQ(scanner.scanner->GetLastRuleId(&lastRule).code, 0);
    EXPECT_EQ(lastRule, 40u);

    EXPECT_EQ(scanner.Scan(c.benign, summary, warnings), 0);
    EXPECT_EQ(summary, BenignFrameSummary(c));
    EXPECT_THAT(warnings, IsEmpty());
  }
}

struct SubScannerCase {
  std::string what;
  std::vector<std::string> assetRules;
  std::string fingerprintRule;
  uint32_t failingRule;
};

// A port-only rule and a fingerprint rule whose pattern fails give up their hit the same way.
TEST(AbandonedHitTest, FailingSearchOfAPortOrFingerprintRuleAbandonsItsHitOnly) {
  const std::string hostile =
      R"(asset: {type: software, key: AssetKey_HostName, pattern: 'name=(.*),(.*),(.*);'})";
  const std::string endRule =
      "{id: 30, confidence: 30, message: m, protocols: [tcp], prefilter: {pattern: END}, "
      "asset: {type: software, key: AssetKey_Model, description: Model 30}}";
  const std::string portRule =
      "{id: 10, confidence: 10, message: m, protocols: [tcp], ports: {dst: [[4000]]}, "
      "asset: {type: software, key: AssetKey_Model, description: Model 10}";
  const std::string fingerprintRule =
      "{id: 40, confidence: 40, message: m, ttl: [[1, 255]], tcp_flags: [psh, ack], "
      "tcp_win_size: [[0, 65535]], asset: {type: software, key: AssetKey_Os, description: Model "
      "40}";
  const std::vector<SubScannerCase> cases = {
      {"port-only rule", {portRule + ", " + hostile + "}", endRule}, fingerprintRule + "}", 10},
      {"fingerprint rule", {portRule + "}", endRule}, fingerprintRule + ", " + hostile + "}", 40},
  };
  for (const SubScannerCase& c : cases) {
    SCOPED_TRACE(c.what);
    RuleSet rules;
    for (const std::string& rule : c.assetRules) {
      rules.Asset(rule);
    }
    rules.Fingerprint(c.fingerprintRule);
    rules.Compile();
    RecordingCallback callback;
    const std::unique_ptr<AssetDiscoveryScanner> scanner = rules.Scanner(&callback);
    const Bytes frame = HostileFrame(HostilePatternCases()[0].hostile);

    EXPECT_EQ(scanner->Scan(HostPacket(frame, kHostileTimestampUs)).code, kScanFailure);
    EXPECT_THAT(ReportedRules(callback), ElementsAre(10, 30, 40));
    EXPECT_THAT(rules.Tracer().TextsAt(kTraceWarning),
                ElementsAre(StartsWith("[AssetDiscovery] Unable to report rule id \"" +
                                       std::to_string(c.failingRule) + "\"")));
  }
}

}  // namespace
}  // namespace asset_discovery::test

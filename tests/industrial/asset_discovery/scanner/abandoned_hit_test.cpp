#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "common/trace_levels.h"
#include "hostile_payloads.h"
#include "reporting/pattern_budget.h"
#include "scanner/scanner.h"
#include "scanning_fixture.h"
#include "support/host_packet.h"

namespace asset_discovery::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

struct HostileScanner {
  explicit HostileScanner(const HostilePatternCase& c) : HostileScanner(HostileAssetRules(c)) {}
  explicit HostileScanner(const std::vector<std::string>& assetRules,
                          std::shared_ptr<PatternBudget> budget = nullptr) {
    for (const std::string& rule : assetRules) {
      rules.Asset(rule);
    }
    rules.Fingerprint(kHostileFingerprintRule);
    rules.Compile();
    scanner = rules.Scanner(&callback, std::move(budget));
  }

  // The code of Scan over a frame with `payload`; the calls it made go to `summary`, its
  // warning lines to `warnings`.
  int32_t Scan(const std::string& payload, std::vector<std::string>& summary,
               std::vector<std::string>& warnings) {
    callback.Clear();
    rules.Tracer().Clear();
    const Bytes frame = HostileFrame(payload);
    const int32_t code = scanner->Scan(HostPacket(frame, kHostileTimestampUs)).code;
    summary = CallSummary(callback.Calls(), [this](uint32_t id) {
      const LocalizationEntry* entry = rules.Index().FindId(id);
      return entry == nullptr ? std::string("?") : entry->key;
    });
    warnings = rules.Tracer().TextsAt(kTraceWarning);
    return code;
  }

  RuleSet rules;
  RecordingCallback callback;
  std::unique_ptr<AssetDiscoveryScanner> scanner;
};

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

// Searches the payload after rule 20 does, behind it in the payload.
const std::string kRule35 =
    "{id: 35, confidence: 35, message: m, protocols: [tcp], prefilter: {pattern: END}, "
    "asset: {type: software, key: AssetKey_SoftwareModel, pattern: '(END)'}}";

// The pattern-search states a frame with `payload` costs a scanner of `assetRules`, with no
// budget in the way.
uint64_t FrameStates(const std::vector<std::string>& assetRules, const std::string& payload) {
  const auto budget =
      std::make_shared<PatternBudget>(PatternBudgetLimits{0, std::numeric_limits<uint64_t>::max()});
  HostileScanner scanner(assetRules, budget);
  std::vector<std::string> summary;
  std::vector<std::string> warnings;
  scanner.Scan(payload, summary, warnings);
  return budget->Used();
}

std::string BudgetSpentLine(uint32_t rule, uint64_t budget) {
  return "[AssetDiscovery] Unable to report rule id \"" + std::to_string(rule) +
         "\" for packet with time 1.2. Pattern search failed: The frame's pattern budget of " +
         std::to_string(budget) + " steps is spent.";
}

struct BudgetCase {
  std::string what;
  uint64_t budget;
  int32_t code;
  std::vector<std::string> summary;
  std::vector<std::string> warnings;
};

// All pattern searches of a frame draw on one budget in the order they run: rule 20's, then
// rule 35's (whose match ends the payload, so that its last search visits no state). A search that
// needs no more than is left completes; one that needs a state more gives up its hit where it
// stands, and every later search of the frame gives up at once; the next frame has the whole budget
// again.
TEST(PatternBudgetTest, SearchesOfAFrameDrawOnOneBudgetInTurn) {
  const HostilePatternCase c = HostilePatternCases()[0];
  const std::vector<std::string> rules{HostileAssetRules(c)[1], kRule35};
  const uint64_t first = FrameStates({rules[0]}, c.benign);
  const uint64_t both = FrameStates(rules, c.benign);
  ASSERT_GT(first, 1u);
  ASSERT_GT(both, first);
  const std::vector<std::string> rule20{"host 20", "Before", "text a", "text b", "text c"};
  const std::vector<std::string> rest{"After", "host 35", "text END", "host 40", "Model 40"};
  std::vector<std::string> whole = rule20;
  whole.insert(whole.end(), rest.begin(), rest.end());
  std::vector<std::string> rule35Abandoned = rule20;
  rule35Abandoned.insert(rule35Abandoned.end(), {"After", "host 40", "Model 40"});
  std::vector<std::string> rule20Abandoned = rule20;
  rule20Abandoned.insert(rule20Abandoned.end(), {"host 40", "Model 40"});
  const std::vector<BudgetCase> cases = {
      {"room for both", both, 0, whole, {}},
      {"a state short in rule 35's search",
       both - 1,
       kScanFailure,
       rule35Abandoned,
       {BudgetSpentLine(35, both - 1)}},
      {"a state short in rule 20's last search",
       first - 1,
       kScanFailure,
       rule20Abandoned,
       {BudgetSpentLine(20, first - 1), BudgetSpentLine(35, first - 1)}},
  };
  for (const BudgetCase& budgetCase : cases) {
    SCOPED_TRACE(budgetCase.what);
    HostileScanner scanner(
        rules, std::make_shared<PatternBudget>(PatternBudgetLimits{0, budgetCase.budget}));
    for (int frame = 0; frame < 2; ++frame) {
      std::vector<std::string> summary;
      std::vector<std::string> warnings;
      EXPECT_EQ(scanner.Scan(c.benign, summary, warnings), budgetCase.code);
      EXPECT_EQ(summary, budgetCase.summary);
      EXPECT_EQ(warnings, budgetCase.warnings);
    }
  }
}

// Every scanner has a budget of its own: one that spends its budget on hostile frames on one
// thread leaves the frames of another, on another thread, whole.
TEST(PatternBudgetTest, ScannersOnTwoThreadsDoNotShareABudget) {
  const HostilePatternCase c = HostilePatternCases()[0];
  HostileScanner hostile(c);
  HostileScanner benign(c);
  constexpr int kHostileFrames = 50;
  std::vector<int32_t> hostileCodes;
  std::atomic<bool> done = false;
  std::thread spender([&] {
    std::vector<std::string> summary;
    std::vector<std::string> warnings;
    for (int frame = 0; frame < kHostileFrames; ++frame) {
      hostileCodes.push_back(hostile.Scan(c.hostile, summary, warnings));
    }
    done = true;
  });
  std::vector<int32_t> benignCodes;
  std::vector<std::string> summary;
  std::vector<std::string> warnings;
  while (!done || benignCodes.size() < kHostileFrames) {
    benignCodes.push_back(benign.Scan(c.benign, summary, warnings));
  }
  spender.join();
  EXPECT_THAT(hostileCodes, Each(kScanFailure));
  EXPECT_THAT(benignCodes, Each(0));
}

}  // namespace
}  // namespace asset_discovery::test

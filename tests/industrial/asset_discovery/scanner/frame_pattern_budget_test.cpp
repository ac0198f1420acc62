#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hostile_scanner.h"
#include "reporting/pattern_budget.h"

namespace asset_discovery::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

// Settings that give every frame `steps` pattern-search steps, whatever its payload.
std::string FixedBudget(uint64_t steps) {
  return "patternBudgetStepsPerByte: 0\npatternBudgetBaseSteps: " + std::to_string(steps) + "\n";
}

const std::string kUnboundedBudget = FixedBudget(std::numeric_limits<uint32_t>::max());

// The pattern-search steps a frame with `payload` costs a scanner of `assetRules`, with no
// budget in the way.
uint64_t FrameSteps(const std::vector<std::string>& assetRules, const std::string& payload) {
  HostileScanner scanner(assetRules, kUnboundedBudget);
  std::vector<std::string> summary;
  std::vector<std::string> warnings;
  scanner.Scan(payload, summary, warnings);
  return scanner.scanner->FramePatternBudget().Used();
}

std::string BudgetSpentLine(uint32_t rule, uint64_t budget) {
  return "[AssetDiscovery] Unable to report rule id \"" + std::to_string(rule) +
         "\" for packet with time 1.2. Pattern search failed: The frame's pattern budget of " +
         std::to_string(budget) + " steps is spent.";
}

// Searches the payload after rule 20 does, behind it in the payload.
const std::string kRule35 =
    "{id: 35, confidence: 35, message: m, protocols: [tcp], prefilter: {pattern: END}, "
    "asset: {type: software, key: AssetKey_SoftwareModel, pattern: '(END)'}}";

struct BudgetCase {
  std::string what;
  uint64_t budget;
  int32_t code;
  std::vector<std::string> summary;
  std::vector<std::string> warnings;
};

// All pattern searches of a frame draw on one budget in the order they run: rule 20's, then
// rule 35's. A search that needs no more than is left completes; one that needs a step more gives
// up its hit where it stands, and every later search of the frame gives up before it starts; the
// next frame has the whole budget again.
TEST(FramePatternBudgetTest, SearchesOfAFrameDrawOnOneBudgetInTurn) {
  const HostilePatternCase c = HostilePatternCases()[0];
  const std::vector<std::string> rules{HostileAssetRules(c)[1], kRule35};
  const uint64_t first = FrameSteps({rules[0]}, c.benign);
  const uint64_t both = FrameSteps(rules, c.benign);
  ASSERT_GT(first, 1u);
  ASSERT_GT(both, first);
  const std::vector<std::string> rule20{"host 20", "Before", "text a", "text b", "text c"};
  const std::vector<std::string> rest{"After", "host 35", "text END", "host 40", "Model 40"};
  std::vector<std::string> whole = rule20;
  whole.insert(whole.end(), rest.begin(), rest.end());
  std::vector<std::string> rule20Abandoned = rule20;
  rule20Abandoned.insert(rule20Abandoned.end(), {"host 40", "Model 40"});
  const std::vector<BudgetCase> cases = {
      {"room for both", both, 0, whole, {}},
      // Its match is reported; the search after it gives up.
      {"a step short in rule 35's last search",
       both - 1,
       kScanFailure,
       whole,
       {BudgetSpentLine(35, both - 1)}},
      {"a step short in rule 20's last search",
       first - 1,
       kScanFailure,
       rule20Abandoned,
       {BudgetSpentLine(20, first - 1), BudgetSpentLine(35, first - 1)}},
  };
  for (const BudgetCase& budgetCase : cases) {
    SCOPED_TRACE(budgetCase.what);
    HostileScanner scanner(rules, FixedBudget(budgetCase.budget));
    for (int frame = 0; frame < 2; ++frame) {
      std::vector<std::string> summary;
      std::vector<std::string> warnings;
      EXPECT_EQ(scanner.Scan(c.benign, summary, warnings), budgetCase.code);
      EXPECT_EQ(summary, budgetCase.summary);
      EXPECT_EQ(warnings, budgetCase.warnings);
    }
  }
}

struct PayloadCase {
  std::string what;
  std::string protocol;
  Bytes frame;
  uint64_t searchedBytes;  // what the frame's searches run over
};

// A frame's budget is the steps per byte times the payload its searches run over, plus the
// base steps: the default, or what the settings say. For CDP and LLC frames that is what
// follows the LLC header, not the whole frame.
TEST(FramePatternBudgetTest, TheBudgetGrowsWithTheSearchedPayload) {
  const std::string hostile = HostilePatternCases()[0].hostile;
  const uint64_t snapHeader = 5;
  const std::vector<PayloadCase> cases = {
      {"TCP", "tcp", HostileFrame(hostile), hostile.size()},
      {"CDP", "cdp", Ethernet().Cdp().Payload(hostile).Build(), snapHeader + hostile.size()},
      {"LLC", "llc", Ethernet().Llc(0x42, 0x42).Payload(hostile).Build(), hostile.size()},
  };
  struct LimitsCase {
    std::string settings;
    PatternBudgetLimits limits;
  };
  const std::vector<LimitsCase> limitsCases = {
      {"", kDefaultPatternBudget},
      {"patternBudgetStepsPerByte: 7\npatternBudgetBaseSteps: 11\n", {7, 11}},
  };
  for (const LimitsCase& limitsCase : limitsCases) {
    for (const PayloadCase& c : cases) {
      SCOPED_TRACE(c.what + " with settings \"" + limitsCase.settings + "\"");
      HostileScanner scanner(
          {"{id: 20, confidence: 20, message: m, protocols: [" + c.protocol +
           "], prefilter: {pattern: 'name='}, asset: {type: software, key: AssetKey_HostName, "
           "pattern: 'name=(.*),(.*),(.*);'}}"},
          limitsCase.settings);
      std::vector<std::string> summary;
      std::vector<std::string> warnings;
      EXPECT_EQ(scanner.ScanFrame(c.frame, summary, warnings), kScanFailure);
      const uint64_t granted =
          limitsCase.limits.stepsPerByte * c.searchedBytes + limitsCase.limits.baseSteps;
      EXPECT_THAT(warnings, ElementsAre(BudgetSpentLine(20, granted)));
    }
  }
}

// The settings size the budget: a handful of steps spends it on an ordinary frame that
// searches; a large one lets a crafted frame complete that the default stops.
TEST(FramePatternBudgetTest, TheSettingsSizeTheBudget) {
  const HostilePatternCase c = HostilePatternCases()[0];
  // Boost's own limit does not stop this one.
  const HostilePatternCase possessive = HostilePatternCases()[3];
  const uint64_t needed = FrameSteps(HostileAssetRules(possessive), possessive.hostile);
  ASSERT_GT(needed, kDefaultPatternBudget.stepsPerByte * possessive.hostile.size() +
                        kDefaultPatternBudget.baseSteps);
  std::vector<std::string> summary;
  std::vector<std::string> warnings;

  HostileScanner large(HostileAssetRules(possessive),
                       "patternBudgetStepsPerByte: 100000\npatternBudgetBaseSteps: 0\n");
  EXPECT_EQ(large.Scan(possessive.hostile, summary, warnings), 0);
  EXPECT_THAT(warnings, ::testing::IsEmpty());

  HostileScanner tiny(HostileAssetRules(c), FixedBudget(5));
  EXPECT_EQ(tiny.Scan(c.benign, summary, warnings), kScanFailure);
  EXPECT_THAT(warnings, ElementsAre(BudgetSpentLine(20, 5)));
}

// Reports a crafted frame on a second scanner from inside the first one's report of rule 20.
class NestingCallback : public RecordingCallback {
 public:
  void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
    RecordingCallback::OnHost(confidence, key, role, router);
    if (confidence == 20 && other != nullptr) {
      const Bytes frame = HostileFrame(HostilePatternCases()[0].hostile);
      otherCodes.push_back(other->Scan(HostPacket(frame, kHostileTimestampUs)).code);
    }
  }

  api8::IScanner* other = nullptr;
  std::vector<int32_t> otherCodes;
};

// Every scanner has a budget of its own: a second scanner that spends its budget on a crafted
// frame in the middle of the first one's frame leaves the first frame's budget whole.
TEST(FramePatternBudgetTest, ScannersNestedInOneThreadDoNotShareABudget) {
  const HostilePatternCase c = HostilePatternCases()[0];
  RuleSet rules;
  for (const std::string& rule : HostileAssetRules(c)) {
    rules.Asset(rule);
  }
  rules.Asset(kRule35);
  rules.Compile();
  NestingCallback outerCallback;
  RecordingCallback innerCallback;
  const std::unique_ptr<AssetDiscoveryScanner> outer = rules.Scanner(&outerCallback);
  const std::unique_ptr<AssetDiscoveryScanner> inner = rules.Scanner(&innerCallback);
  outerCallback.other = inner.get();

  const Bytes frame = HostileFrame(c.benign);
  EXPECT_EQ(outer->Scan(HostPacket(frame, kHostileTimestampUs)).code, 0);
  EXPECT_THAT(outerCallback.otherCodes, ElementsAre(kScanFailure));
  EXPECT_THAT(ReportedRules(outerCallback), ElementsAre(10, 20, 30, 35));
}

// Every scanner has a budget of its own: one that spends its budget on hostile frames on one
// thread leaves the frames of another, on another thread, whole.
TEST(FramePatternBudgetTest, ScannersOnTwoThreadsDoNotShareABudget) {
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

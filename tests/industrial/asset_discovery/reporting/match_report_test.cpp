#include "reporting/match_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/trace_levels.h"
#include "localization/localization_index.h"
#include "reporting/scanner_base.h"
#include "rules/rule_common.h"
#include "settings/settings_tree.h"
#include "support/counting_profiler.h"
#include "support/recording_callback.h"
#include "support/recording_tracer.h"
#include "support/yaml_text.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

using test::CallbackCall;
using test::CountingProfiler;
using test::RecordingCallback;
using test::RecordingTracer;
using test::YamlLines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
namespace call = test::call;

using Calls = std::vector<CallbackCall>;

constexpr uint64_t kTwelveSecondsFiveMicroseconds = 12'000'005;
constexpr uint32_t kModel = 4;            // AssetKey_Model
constexpr uint32_t kSoftwareVersion = 9;  // AssetKey_SoftwareVersion
constexpr uint32_t kPlc = 21;             // HostType_Plc
constexpr uint32_t kMissingId = 999;      // in no index

PacketPayload Payload(std::string_view bytes,
                      uint64_t timestampUs = kTwelveSecondsFiveMicroseconds) {
  return {bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), timestampUs};
}

AssetAttribute Attribute(uint32_t key, AttributeValue value) {
  AssetAttribute attribute;
  attribute.type = AssetType::kSoftware;
  attribute.key = key;
  attribute.value = std::move(value);
  return attribute;
}

AssetAttribute PatternAttribute(uint32_t key, std::string_view expression) {
  return Attribute(key, AttributePattern::Compile(expression));
}

// Marks where it ran, so that a run on an empty text shows.
void Bracket(std::string& text) {
  text = "<" + text + ">";
}

class MatchReportTest : public ::testing::Test {
 protected:
  MatchReportTest() { SeedLocalizationIndex(index_); }

  // Rule 42, confidence 90, with the given further lines.
  CommonRule ReadRule(std::initializer_list<std::string_view> lines) {
    std::string text = "id: 42\nconfidence: 90\n";
    for (const std::string_view line : lines) {
      text.append(line).append("\n");
    }
    const YamlTree tree = ParseYaml(text);
    return ReadCommonRule(tree.Root(), RuleRequirement::kNone, index_, &tracer_);
  }

  // Rule 42, confidence 90, no host fields, exactly these attributes.
  CommonRule MakeRule(std::vector<AssetAttribute> attributes) {
    CommonRule rule(&tracer_);
    rule.id = 42;
    rule.confidence = 90;
    for (AssetAttribute& attribute : attributes) {
      rule.attributes.Insert(std::move(attribute));
    }
    return rule;
  }

  ScannerContext Context(std::string_view settings = "") {
    return ScannerContext(ReadSettings(settings), &tracer_, &profiler_, &index_);
  }

  Calls Report(const CommonRule& rule, std::string_view payload, std::string_view settings = "") {
    ScannerBase base(&callback_, Context(settings));
    base.ReportRuleMatch(Payload(payload), rule);
    return callback_.Calls();
  }

  uint32_t Id(std::string_view key) const { return index_.FindKey(key)->id; }

  RecordingTracer tracer_;
  CountingProfiler profiler_;
  LocalizationIndex index_;
  RecordingCallback callback_;
};

TEST_F(MatchReportTest, SendsTheHeaderOnceThenTheAttributesInListOrder) {
  // Hardware orders before software in the attribute list, whatever the file order.
  const CommonRule rule = ReadRule({
      "host: {key: src_ip, role: server, router: 1, type: HostType_Plc, vendor: Acme}",
      "asset: {type: software, key: AssetKey_SoftwareVersion, pattern: 'fw=(\\d+)'}",
      "asset: {type: hardware, key: AssetKey_Model, description: S7}",
  });

  EXPECT_EQ(Report(rule, "id fw=4 fw=5"), (Calls{
                                              call::OnHost{90, 3, 2, 1},
                                              call::LocalizedAttribute{1, kPlc, 7},
                                              call::LocalizedAttribute{3, Id("Acme"), 7},
                                              call::LocalizedAttribute{kModel, Id("S7"), 7},
                                              call::StringAttribute{kSoftwareVersion, "4", 7},
                                              call::StringAttribute{kSoftwareVersion, "5", 7},
                                          }));
}

TEST_F(MatchReportTest, ProtocolStackAttributeGoesOutAfterAPlainHeader) {
  CommonRule rule = ReadRule({
      "asset: {type: hardware, key: AssetKey_Model, description: S7, user_visible: false}",
      "api_from: 6",
  });
  AssetAttribute protocol = Attribute(kModel, int32_t{7});
  protocol.type = AssetType::kHardware;
  ASSERT_TRUE(rule.attributes.Insert(std::move(protocol)));  // orders before the description

  EXPECT_EQ(Report(rule, "anything"), (Calls{
                                          call::OnHost{90, 0, 0, 0},
                                          call::ProtocolStack{7},
                                          call::LocalizedAttribute{kModel, Id("S7"), 3},
                                      }));
}

TEST_F(MatchReportTest, PatternMatchesAndGroups) {
  const call::OnHost header{90, 0, 0, 0};
  struct Case {
    std::string name;
    std::string expression;
    std::string payload;
    Calls expected;
  };
  const std::vector<Case> cases = {
      {"two groups, two matches: match by match, group by group",
       "fw=(\\d+)\\.(\\d+)",
       "fw=1.2 and FW=3.4",
       {header, call::StringAttribute{kModel, "1", 7}, call::StringAttribute{kModel, "2", 7},
        call::StringAttribute{kModel, "3", 7}, call::StringAttribute{kModel, "4", 7}}},
      {"a group that takes no part reports the empty text",
       "fw=(\\d+)(?:\\.(\\d+))?",
       "fw=1",
       {header, call::StringAttribute{kModel, "1", 7}, call::StringAttribute{kModel, "", 7}}},
      {"an empty group value is reported too",
       "v=(\\d*);",
       "v=;",
       {header, call::StringAttribute{kModel, "", 7}}},
      {"a pattern without groups reports nothing, not even the header", "fw=\\d+", "fw=1 fw=2", {}},
      {"a pattern that does not match reports nothing", "fw=(\\d+)", "no version here", {}},
      {"bytes past a zero byte are searched",
       "fw=(\\d)",
       std::string("\0\0fw=7", 6),
       {header, call::StringAttribute{kModel, "7", 7}}},
  };
  for (const Case& c : cases) {
    callback_.Clear();
    const CommonRule rule = MakeRule({PatternAttribute(kModel, c.expression)});
    EXPECT_EQ(Report(rule, c.payload), c.expected) << c.name;
  }
}

TEST_F(MatchReportTest, PostProcessorRunsOnEveryGroupIncludingOneThatTookNoPart) {
  AssetAttribute attribute = PatternAttribute(kModel, "fw=(\\d+)(?:\\.(\\d+))?");
  attribute.post_processor = Bracket;

  EXPECT_EQ(Report(MakeRule({std::move(attribute)}), "fw=12"),
            (Calls{call::OnHost{90, 0, 0, 0}, call::StringAttribute{kModel, "<12>", 7},
                   call::StringAttribute{kModel, "<>", 7}}));
}

TEST_F(MatchReportTest, ParamLocSendsOneCallPerMatchWithViewsBackToBackInOneBuffer) {
  const CommonRule rule = ReadRule({
      "asset: {type: software, key: AssetKey_SoftwareVersion, param_loc: 'V{0}.{1}.{2}', "
      "post_processor: convert_to_hex, pattern: 'fw=(\\d+)\\.(\\d+)(?:\\.(\\d+))?'}",
  });
  const uint32_t paramLoc = Id("V{0}.{1}.{2}");

  const Calls calls = Report(rule, "fw=10.2.345 fw=6.78");

  // convert_to_hex doubles each value, so the views have the post-processed lengths.
  EXPECT_EQ(calls, (Calls{
                       call::OnHost{90, 0, 0, 0},
                       call::LocalizedAttributeWithParams{
                           kSoftwareVersion, paramLoc, {"3130", "32", "333435"}, 7, true},
                       call::LocalizedAttributeWithParams{
                           kSoftwareVersion, paramLoc, {"36", "3738", ""}, 7, true},
                   }));
}

TEST_F(MatchReportTest, VendorHitSendsTheHeaderTwiceThenOnlyTheDescriptions) {
  CommonRule rule = ReadRule({
      "host: {key: src_mac, type: HostType_Plc, vendor: Acme}",
      "asset: {type: hardware, key: AssetKey_Model, description: S7}",
      "asset: {type: software, key: AssetKey_SoftwareVersion, pattern: '(.)'}",
  });
  AssetAttribute protocol = Attribute(kModel, int32_t{7});
  protocol.type = AssetType::kHardware;
  rule.attributes.Insert(std::move(protocol));
  const Calls header = {call::OnHost{90, 1, 0, 0}, call::LocalizedAttribute{1, kPlc, 7},
                        call::LocalizedAttribute{3, Id("Acme"), 7}};
  ScannerBase base(&callback_, Context());

  base.ReportVendorMatch(rule, kTwelveSecondsFiveMicroseconds);
  EXPECT_EQ(callback_.Calls(), header);
  base.ReportVendorAttributes(rule, kTwelveSecondsFiveMicroseconds);

  EXPECT_EQ(callback_.Calls(), (Calls{header[0], header[1], header[2], header[0], header[1],
                                      header[2], call::LocalizedAttribute{kModel, Id("S7"), 7}}));
}

TEST_F(MatchReportTest, VendorRuleWithoutDescriptionsSendsTheFirstHeaderOnly) {
  const CommonRule rule = ReadRule({"host: {vendor: Acme}"});
  ScannerBase base(&callback_, Context());

  base.ReportVendorMatch(rule, 0);
  base.ReportVendorAttributes(rule, 0);

  EXPECT_EQ(callback_.Calls(),
            (Calls{call::OnHost{90, 0, 0, 0}, call::LocalizedAttribute{3, Id("Acme"), 7}}));
}

TEST_F(MatchReportTest, VerboseOutputTracesEveryCallJustLikeTheHostSeesIt) {
  CommonRule rule = ReadRule({
      "host: {type: HostType_Plc, vendor: Acme}",
      "asset: {type: hardware, key: AssetKey_Model, description: S7}",
      "asset: {type: software, key: AssetKey_SoftwareVersion, pattern: 'fw=(\\d+)'}",
      "asset: {type: software, key: AssetKey_SoftwareVersion, param_loc: 'V{0}.{1}', "
      "pattern: 'fw=(\\d+)\\.(\\d+)', sensitive_data: true, user_visible: false}",
      "api_from: 6",
  });
  AssetAttribute protocol = Attribute(kModel, int32_t{7});
  protocol.type = AssetType::kHardware;
  rule.attributes.Insert(std::move(protocol));
  tracer_.SetEnabled(700, false);

  Report(rule, "fw=4.2", "verboseOutput: true");

  const std::string time = "[AssetDiscovery] Packet with time 12.5 matches rules with id 42 ";
  const std::string spacedTime =
      "[AssetDiscovery] Packet with time  12.5 matches rules with id 42 ";
  EXPECT_THAT(
      tracer_.TextsAt(800),
      ElementsAre(
          spacedTime +
              "and attribute OnLocalizedAttribute(key: HostType_Key, value: HostType_Plc, mask: 7)",
          spacedTime +
              "and attribute OnLocalizedAttribute(key: HostVendor_Key, value: Acme, mask: 7)",
          time + "and attribute OnProtocolStack(proto: 7)",
          spacedTime +
              "and attribute OnLocalizedAttribute(key: AssetKey_Model, value: S7, mask: 7)",
          time +
              "and attribute OnStringAttribute(key: AssetKey_SoftwareVersion,  attr: 4, mask: 7) ",
          spacedTime +
              "and attribute OnLocalizedAttributeWithParams(key: AssetKey_SoftwareVersion, value: "
              "V{0}.{1}, params: 4,2, mask: 11)"));
  EXPECT_EQ(tracer_.Lines().size(), 6u);
}

TEST_F(MatchReportTest, TimeIsPrintedAsSecondsPointMicrosecondsWithoutLeadingZeros) {
  const CommonRule rule = MakeRule({PatternAttribute(kModel, "(x)")});
  const std::vector<std::pair<uint64_t, std::string>> cases = {
      {0, "0.0"},
      {999'999, "0.999999"},
      {1'000'000, "1.0"},
      {1'700'000'000'000'010, "1700000000.10"}};
  for (const auto& [timestamp, printed] : cases) {
    tracer_.Clear();
    ScannerBase base(&callback_, Context("verboseOutput: true"));
    base.ReportRuleMatch(Payload("x", timestamp), rule);
    EXPECT_THAT(tracer_.TextsAt(800),
                ElementsAre("[AssetDiscovery] Packet with time " + printed +
                            " matches rules with id 42 and attribute OnStringAttribute(key: "
                            "AssetKey_Model,  attr: x, mask: 7) "));
  }
}

TEST_F(MatchReportTest, AnIdMissingFromTheIndexCostsTheTraceLineOnly) {
  const uint32_t template1 = index_.Insert({100, "T{0}"}).first->id;
  struct Case {
    std::string name;
    AssetAttribute attribute;
    CallbackCall expected;
  };
  AssetAttribute missingParamLoc = PatternAttribute(kModel, "(x)");
  missingParamLoc.param_loc = kMissingId;
  AssetAttribute missingParamKey = PatternAttribute(kMissingId, "(x)");
  missingParamKey.param_loc = template1;
  const std::vector<Case> cases = {
      {"string attribute key", PatternAttribute(kMissingId, "(x)"),
       call::StringAttribute{kMissingId, "x", 7}},
      {"description key", Attribute(kMissingId, uint32_t{kPlc}),
       call::LocalizedAttribute{kMissingId, kPlc, 7}},
      {"description value", Attribute(kModel, uint32_t{kMissingId}),
       call::LocalizedAttribute{kModel, kMissingId, 7}},
      {"param_loc", missingParamLoc,
       call::LocalizedAttributeWithParams{kModel, kMissingId, {"x"}, 7, true}},
      {"params key", missingParamKey,
       call::LocalizedAttributeWithParams{kMissingId, template1, {"x"}, 7, true}},
  };
  for (const Case& c : cases) {
    callback_.Clear();
    tracer_.Clear();
    EXPECT_EQ(Report(MakeRule({c.attribute}), "x", "verboseOutput: true"),
              (Calls{call::OnHost{90, 0, 0, 0}, c.expected}))
        << c.name;
    EXPECT_THAT(tracer_.Lines(), IsEmpty()) << c.name;
  }
}

TEST_F(MatchReportTest, TracerIsAskedOnlyWithVerboseOutputAndWritesOnlyWhenItsLevelIsOn) {
  const CommonRule rule = ReadRule({
      "host: {type: HostType_Plc}",
      "asset: {type: hardware, key: AssetKey_Model, description: S7}",
      "asset: {type: software, key: AssetKey_SoftwareVersion, pattern: '(x)'}",
  });

  Report(rule, "x");
  EXPECT_THAT(tracer_.Asked(), IsEmpty());

  tracer_.SetEnabled(800, false);
  Report(rule, "x", "verboseOutput: true");
  EXPECT_THAT(tracer_.Asked(), ElementsAre(800, 800, 800));
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

TEST_F(MatchReportTest, LastMatchIsRecordedForEveryHitEvenWhenNothingIsReported) {
  const CommonRule silent = MakeRule({PatternAttribute(kModel, "(absent)")});
  CommonRule vendor = ReadRule({"host: {vendor: Acme}"});
  vendor.id = 43;
  const ScannerContext context = Context();
  ScannerBase base(&callback_, context);

  base.ReportRuleMatch(Payload("payload"), silent);
  EXPECT_THAT(callback_.Calls(), IsEmpty());
  EXPECT_EQ(*context.lastMatch, 42u);  // the record is shared with the context copied from

  base.ReportVendorMatch(vendor, 0);
  EXPECT_EQ(*context.lastMatch, 43u);
  base.ReportRuleMatch(Payload("payload"), silent);
  EXPECT_EQ(*context.lastMatch, 42u);
  vendor.id = 44;
  base.ReportVendorAttributes(vendor, 0);
  EXPECT_EQ(*context.lastMatch, 44u);
}

TEST_F(MatchReportTest, ProfilingCountsEveryRuleHitAndTheSecondVendorReport) {
  const CommonRule silent = MakeRule({PatternAttribute(kModel, "(absent)")});
  CommonRule vendor = ReadRule({"host: {vendor: Acme}"});
  vendor.id = 7;
  ScannerBase base(&callback_, Context("enableProfiling: true"));

  base.ReportRuleMatch(Payload("payload"), silent);
  EXPECT_EQ(profiler_.Created(), (std::vector<std::string>{"AD_Count_Rule_42", "AD_Time_Rule_42"}));
  base.ReportRuleMatch(Payload("payload"), silent);
  base.ReportVendorMatch(vendor, 0);
  EXPECT_EQ(profiler_.Created().size(), 2u);  // the first vendor report is not counted
  base.ReportVendorAttributes(vendor, 0);     // counted, though it reported nothing

  EXPECT_EQ(profiler_.Created(), (std::vector<std::string>{"AD_Count_Rule_42", "AD_Time_Rule_42",
                                                           "AD_Count_Rule_7", "AD_Time_Rule_7"}));
  EXPECT_EQ(profiler_.Total("AD_Count_Rule_42"), 2u);
  EXPECT_EQ(profiler_.Calls("AD_Time_Rule_42"), 2u);
  EXPECT_EQ(profiler_.Total("AD_Count_Rule_7"), 1u);
  EXPECT_EQ(profiler_.Calls("AD_Time_Rule_7"), 1u);
}

TEST_F(MatchReportTest, ProfilingOffTouchesNoCounter) {
  const CommonRule rule = ReadRule({
      "host: {vendor: Acme}",
      "asset: {type: hardware, key: AssetKey_Model, description: S7}",
  });
  ScannerBase base(&callback_, Context("enableProfiling: false"));

  base.ReportRuleMatch(Payload("x"), rule);
  base.ReportVendorMatch(rule, 0);
  base.ReportVendorAttributes(rule, 0);

  EXPECT_THAT(profiler_.Created(), IsEmpty());
  EXPECT_TRUE(base.context.ruleProfiler.Counters().empty());
}

// Fails on the string attribute "fail".
class FailingCallback : public RecordingCallback {
 public:
  void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) override {
    RecordingCallback::OnStringAttribute(key, text, mask);
    if (text == "fail") {
      throw std::runtime_error("host failed");
    }
  }
};

TEST_F(MatchReportTest, ExceptionFromTheCallbackEndsTheHitUncountedButRecorded) {
  CommonRule earlier = MakeRule({PatternAttribute(kModel, "(\\w+)")});
  earlier.id = 7;
  const CommonRule failing = MakeRule({PatternAttribute(kModel, "(\\w+)")});
  FailingCallback callback;
  ScannerBase base(&callback, Context("enableProfiling: true"));
  base.ReportRuleMatch(Payload("ok"), earlier);
  callback.Clear();

  EXPECT_THROW(base.ReportRuleMatch(Payload("ok fail ok"), failing), std::runtime_error);

  EXPECT_EQ(callback.Calls(),
            (Calls{call::OnHost{90, 0, 0, 0}, call::StringAttribute{kModel, "ok", 7},
                   call::StringAttribute{kModel, "fail", 7}}));
  EXPECT_EQ(*base.context.lastMatch, 42u);
  EXPECT_EQ(profiler_.Created(), (std::vector<std::string>{"AD_Count_Rule_7", "AD_Time_Rule_7"}));
}

// Throws on the captured text "bad", as a post-processor may on packet content.
void FailOnBad(std::string& text) {
  if (text == "bad") {
    throw std::length_error("too long");
  }
}

// The packet made the hit fail, not the host: the hit is given up where it failed, traced with
// the rule id, and not counted; the next hit of the same rule reports whole.
TEST_F(MatchReportTest, ThrowingPostProcessorAbandonsTheHitUncountedButRecorded) {
  AssetAttribute pattern = PatternAttribute(kModel, "(\\w+)");
  pattern.post_processor = &FailOnBad;
  // The description orders behind the pattern.
  const CommonRule rule = MakeRule({std::move(pattern), Attribute(kSoftwareVersion, kPlc)});
  ScannerBase base(&callback_, Context("enableProfiling: true"));

  EXPECT_FALSE(base.ReportRuleMatch(Payload("ok bad ok"), rule));

  EXPECT_EQ(callback_.Calls(),
            (Calls{call::OnHost{90, 0, 0, 0}, call::StringAttribute{kModel, "ok", 7}}));
  EXPECT_EQ(tracer_.TextsAt(kTraceWarning),
            (std::vector<std::string>{
                "[AssetDiscovery] Unable to report rule id \"42\" for packet with time 12.5. "
                "Post-processor failed: too long"}));
  EXPECT_EQ(*base.context.lastMatch, 42u);
  EXPECT_THAT(profiler_.Created(), IsEmpty());

  callback_.Clear();
  EXPECT_TRUE(base.ReportRuleMatch(Payload("ok"), rule));
  EXPECT_EQ(callback_.Calls().size(), 3u);
  EXPECT_EQ(profiler_.Total("AD_Count_Rule_42"), 1u);
}

}  // namespace
}  // namespace asset_discovery

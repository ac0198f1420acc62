/*
 * Reads whole rule maps through ReadCommonRule and checks the resulting fields or the exact
 * refusal message. Keys are handled in the order they appear; checks on the finished rule follow,
 * covering the id, the confidence and what the RuleRequirement asks for. This order shows in the
 * messages, which quote the rule id known at that moment, or 0 when none has been read. The last
 * two tests call ReadCommonRuleParam directly, with a chosen RuleParam, to see the effect of a
 * single key.
 */
#include "rules/rule_common.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/asset_exception.h"
#include "support/recording_tracer.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;

// Requirements are flags: kVendor | kAttributes asks for both, and kNone for neither.
constexpr RuleRequirement kNone = RuleRequirement::kNone;
constexpr RuleRequirement kVendor = RuleRequirement::kHostVendor;
constexpr RuleRequirement kAttributes = RuleRequirement::kAttributes;

// A valid start for rules that test one more key.
constexpr std::string_view kRuleStart = "{id: 5, confidence: 50, ";

class RuleCommonTest : public ::testing::Test {
 protected:
  RuleCommonTest() { SeedLocalizationIndex(index_); }

  // The tree is gone when this returns, so the rule must not depend on it for texts such as
  // message and version.
  CommonRule Read(std::string_view yaml, RuleRequirement requirement = kNone) {
    const YamlTree tree = ParseYaml(yaml);
    return ReadCommonRule(tree.Root(), requirement, index_, &tracer_);
  }

  // The message of a rule that fails to read, or nothing.
  std::optional<std::string> Failure(std::string_view yaml, RuleRequirement requirement) {
    try {
      // The rule is dropped, as the call is made for its exception. Exceptions of other types pass
      // through and fail the test.
      Read(yaml, requirement);
    } catch (const AssetException& error) {
      return error.what();
    }
    return std::nullopt;
  }

  test::RecordingTracer tracer_;
  // Rules keep ids into this index, so tests look texts up after reading to learn the expected id.
  LocalizationIndex index_;
};

TEST_F(RuleCommonTest, ReadsEveryCommonKey) {
  const CommonRule rule = Read(
      "{id: 12, confidence: 80, message: PLC found, version: '2.9', api_from: 2, api_to: 8, "
      "area: [plexa], ports: {src: [[502], [1024, 1026]], dst: [[80, 443, 8080]]}, "
      "host: {key: src_ip, vendor: Acme}, "
      "asset: {type: hardware, key: AssetKey_Model, description: S7}}",
      kVendor | kAttributes);
  EXPECT_EQ(rule.tracer, &tracer_);
  EXPECT_EQ(rule.id, 12u);
  EXPECT_EQ(rule.confidence, 80u);
  EXPECT_EQ(rule.message, "PLC found");
  EXPECT_EQ(rule.version, "2.9");
  EXPECT_EQ(rule.api_from, 2u);
  EXPECT_EQ(rule.api_to, 8u);
  EXPECT_EQ(rule.areas, RuleAreaSet{ProductArea::kPlexa});
  // An inner list of two numbers is an inclusive range, so [1024, 1026] gives 1024, 1025 and 1026.
  // A list of one number, or of three as in dst, holds single ports.
  EXPECT_THAT(rule.src_ports, ElementsAre(502, 1024, 1025, 1026));
  EXPECT_THAT(rule.dst_ports, ElementsAre(80, 443, 8080));
  EXPECT_EQ(rule.host.key, HostKey::kSrcIp);
  EXPECT_EQ(rule.host.vendor, index_.FindKey("Acme")->id);
  ASSERT_EQ(rule.attributes.size(), 1u);
  EXPECT_EQ(rule.attributes[0].value,
            AttributeValue(std::in_place_index<1>, index_.FindKey("S7")->id));
}

TEST_F(RuleCommonTest, RepeatedKeysAddUpOrTheLastStays) {
  // For repeated keys, id and message take the last value, ports and attributes add up, and host
  // changes field by field, so the first host's key stays while its vendor is replaced. The two
  // assets differ in description; equal ones would be stored once.
  const CommonRule rule = Read(
      "id: 1\nconfidence: 10\nmessage: first\nports: {src: [[80]]}\n"
      "host: {key: dst_ip, vendor: A}\nasset: {type: hardware, key: AssetKey_Model, "
      "description: one}\nid: 2\nmessage: second\nports: {src: [[81]], dst: [[1]]}\n"
      "host: {vendor: B}\nasset: {type: hardware, key: AssetKey_Model, description: two}\n");
  EXPECT_EQ(rule.id, 2u);
  EXPECT_EQ(rule.message, "second");
  EXPECT_THAT(rule.src_ports, ElementsAre(80, 81));
  EXPECT_THAT(rule.dst_ports, ElementsAre(1));
  EXPECT_EQ(rule.host.key, HostKey::kDstIp);
  EXPECT_EQ(rule.host.vendor, index_.FindKey("B")->id);
  EXPECT_EQ(rule.attributes.size(), 2u);
}

TEST_F(RuleCommonTest, KindKeysArePassedOver) {
  // Keys that belong to particular rule kinds are known words and are skipped here, whereas an
  // unknown word is refused.
  const CommonRule rule =
      Read("{prefilter: {pattern: x}, id: 3, ttl: 64, confidence: 1, vendor_mac_list: [aa]}");
  EXPECT_EQ(rule.id, 3u);
  EXPECT_EQ(rule.confidence, 1u);
}

TEST_F(RuleCommonTest, ARangeFromZeroCoversEveryPort) {
  // kRuleStart leaves the map open, so the extra brace closes it. The upper end is inclusive, and
  // 65535 is the largest 16-bit value: a 16-bit loop counter would wrap to 0 instead of passing
  // it.
  const CommonRule rule = Read(std::string(kRuleStart) + "ports: {dst: [[0, 65535]]}}");
  EXPECT_EQ(rule.dst_ports.size(), 65536u);
  EXPECT_EQ(*rule.dst_ports.begin(), 0);
  EXPECT_EQ(*rule.dst_ports.rbegin(), 65535);
}

TEST_F(RuleCommonTest, MasksOtherThanTheDefaultNeedApiFiveOrSix) {
  struct Case {
    const char* keys;
    const char* flags;
    std::optional<uint32_t> apiFrom;  // nothing: refused
    const char* message;
  };
  // Masks add 1, 2, 4 and 8 for send_to_server, add_to_device, user_visible and sensitive_data.
  // Masks 0 and 8 raise a lower api_from to 5 by themselves. Masks 1 and 3 are refused without an
  // api_from, and mask 9 is refused with 5, while mask 1 passes with 6 and mask 3 with 9. The
  // message names add_to_device if that is off, and otherwise user_visible.
  const std::vector<Case> cases{
      {"", "user_visible: yes", 0, nullptr},
      {"api_from: 3, ", "send_to_server: yes", 3, nullptr},
      {"", "send_to_server: no, add_to_device: no, user_visible: no", 5, nullptr},
      {"api_from: 3, ", "send_to_server: 0, add_to_device: 0, user_visible: 0, sensitive_data: 1",
       5, nullptr},
      {"api_from: 5, ", "send_to_server: no, add_to_device: no, user_visible: no", 5, nullptr},
      {"api_from: 6, ", "add_to_device: no, user_visible: no", 6, nullptr},
      {"api_from: 9, ", "user_visible: no", 9, nullptr},
      {"", "add_to_device: no, user_visible: no", std::nullopt,
       "Unsupported rule attribute. add_to_device rule attribute for rule id \"5\""},
      {"api_from: 5, ", "add_to_device: no, user_visible: no, sensitive_data: yes", std::nullopt,
       "Unsupported rule attribute. add_to_device rule attribute for rule id \"5\""},
      {"", "user_visible: no", std::nullopt,
       "Unsupported rule attribute. user_visible rule attribute for rule id \"5\""},
  };
  for (const Case& c : cases) {
    // The keys text brings its own trailing comma, so an empty one still leaves a valid map.
    const std::string yaml = std::string(kRuleStart) + c.keys +
                             "asset: {type: hardware, key: AssetKey_Model, description: d, " +
                             c.flags + "}}";
    // Tests whether a value is present, so an expected api_from of 0 still counts as accepted.
    if (c.apiFrom) {
      EXPECT_EQ(Read(yaml).api_from, *c.apiFrom) << yaml;
    } else {
      EXPECT_EQ(Failure(yaml, kNone), c.message) << yaml;
    }
  }
}

TEST_F(RuleCommonTest, RefusesBadRulesWithTheirMessage) {
  struct Case {
    std::string yaml;
    RuleRequirement requirement;
    const char* message;
  };
  const std::string start(kRuleStart);
  // Text that is not a number is read as 0, so "five" and "high" are reported as 0, while -3 and
  // 101 are quoted as written. A sequence has no text of its own, so the area message quotes ''
  // for [all, brask]. A two-number port list needs its first number below its second, so [80, 80]
  // is refused; [1, 2, -7] has three numbers and is checked port by port.
  const std::vector<Case> cases{
      // Keys and shape of the rule map.
      {"{id: 5, colour: red}", kNone,
       "Invalid rule format. Bad rule parameter name \"colour\" for rule id \"5\""},
      {"[id, 5]", kNone, "Invalid rule format. Bad rule parameter name \"\" for rule id \"0\""},
      {"just a text", kNone, "Invalid rule format. Bad rule id"},
      {"{prefilter: {pattern: x}, ttl: 64}", kNone, "Invalid rule format. Bad rule id"},
      // id and confidence; the rule id is the one read so far.
      {"{id: -3, confidence: 5}", kNone, "Invalid rule format. Invalid rule id value \"-3\""},
      {"{id: five, confidence: 5}", kNone, "Invalid rule format. Invalid rule id value \"0\""},
      {"{confidence: 0, id: 5}", kNone,
       "Invalid rule format. Invalid rule confidence value \"0\" for rule id \"0\""},
      {"{id: 5, confidence: 101}", kNone,
       "Invalid rule format. Invalid rule confidence value \"101\" for rule id \"5\""},
      {"{id: 5, confidence: high}", kNone,
       "Invalid rule format. Invalid rule confidence value \"0\" for rule id \"5\""},
      // Texts and API bounds.
      {start + "message: ''}", kNone,
       "Invalid rule format. Rule message param syntax error for rule id \"5\""},
      {start + "version: ''}", kNone, "version text should not be emptyfor rule id \"5\""},
      {start + "api_from: 0}", kNone, "api_from should not be 0 for rule id \"5\""},
      {start + "api_from: -1}", kNone, "api_from should not be 0 for rule id \"5\""},
      {start + "api_to: 0}", kNone, "api_to should not be 0 for rule id \"5\""},
      // Areas.
      {start + "area: plexa}", kNone,
       "Invalid rule area format: 'plexa', only allowed: [brask, plexa], [plexa, brask], [all], "
       "[brask], [plexa] for rule id \"5\""},
      {start + "area: [all, brask]}", kNone,
       "Invalid rule area format: '', only allowed: [brask, plexa], [plexa, brask], [all], "
       "[brask], [plexa] for rule id \"5\""},
      // Ports.
      {start + "ports: {}}", kNone,
       "Invalid rule format. Rule ports param syntax error for rule id \"5\""},
      {start + "ports: [[80]]}", kNone,
       "Invalid rule format. Rule ports param syntax error for rule id \"5\""},
      {start + "ports: {src: [80], dst: [[1]]}}", kNone,
       "Invalid rule format. Rule ports param syntax error for rule id \"5\""},
      {start + "ports: {src: []}}", kNone,
       "Invalid rule format. Asset ports not specified for \"src\" for rule id \"5\""},
      {start + "ports: {srcs: []}}", kNone,
       "Invalid rule format. Asset ports not specified for \"srcs\" for rule id \"5\""},
      {start + "ports: {srcs: [[1]]}}", kNone,
       "Invalid rule format. Bad ports parameter name \"srcs\" for rule id \"5\""},
      // "dst" is read before "src".
      {start + "ports: {src: [[99999]], dst: [[70000]]}}", kNone,
       "Invalid rule format. Bad port \"70000\" for rule id \"5\""},
      {start + "ports: {src: [[1, 2, -7]]}}", kNone,
       "Invalid rule format. Bad port \"-7\" for rule id \"5\""},
      {start + "ports: {src: [[65536]]}}", kNone,
       "Invalid rule format. Bad port \"65536\" for rule id \"5\""},
      {start + "ports: {src: [[-1, 5]]}}", kNone,
       "Invalid rule format. Bad port range \"[-1, 5]\" for rule id \"5\""},
      {start + "ports: {src: [[10, 65536]]}}", kNone,
       "Invalid rule format. Bad port range \"[10, 65536]\" for rule id \"5\""},
      {start + "ports: {src: [[443, 80]]}}", kNone,
       "Invalid rule format. Bad port range \"[443, 80]\" for rule id \"5\""},
      {start + "ports: {src: [[80, 80]]}}", kNone,
       "Invalid rule format. Bad port range \"[80, 80]\" for rule id \"5\""},
      // The checks at the end.
      {"{id: 5}", kNone, "Invalid rule format. Bad rule confidence for rule id \"5\""},
      {"{id: 5, confidence: 5, host: {key: src_mac}}", kVendor,
       "Invalid rule format. Missing host vendor parameter for rule id \"5\""},
      {"{id: 5, confidence: 5, host: {vendor: Acme}}", kVendor | kAttributes,
       "Invalid rule format. Missing asset parameters for rule id \"5\""},
  };
  for (const Case& c : cases) {
    // A rule accepted by mistake fails here too, because std::nullopt differs from any message.
    EXPECT_EQ(Failure(c.yaml, c.requirement), c.message) << c.yaml;
  }
}

TEST_F(RuleCommonTest, AFailedKeyLeavesItsFieldAlone) {
  CommonRule rule(nullptr);
  // The root is not read as a rule, so area2 need not be a real key; the RuleParam passed in
  // decides how a node is read.
  const YamlTree tree = ParseYaml("{area: [all, brask], area2: [brask], id: 0}");
  const YamlNode root = tree.Root();
  rule.areas = {ProductArea::kPlexa};
  EXPECT_THROW(ReadCommonRuleParam(rule, RuleParam::kArea, *FindChildNode(root, "area"), index_),
               AssetException);
  EXPECT_EQ(rule.areas, RuleAreaSet{ProductArea::kPlexa});
  // A valid list replaces the old set; areas do not add up the way ports do.
  ReadCommonRuleParam(rule, RuleParam::kArea, *FindChildNode(root, "area2"), index_);
  EXPECT_EQ(rule.areas, RuleAreaSet{ProductArea::kBrask});

  rule.id = 9;
  // 0 is refused as an id, and the 9 set before must stay.
  EXPECT_THROW(ReadCommonRuleParam(rule, RuleParam::kId, *FindChildNode(root, "id"), index_),
               AssetException);
  EXPECT_EQ(rule.id, 9u);
}

TEST_F(RuleCommonTest, RefusesKeysOfTheRuleKinds) {
  CommonRule rule(nullptr);
  const YamlTree tree = ParseYaml("{prefilter: {pattern: x}}");
  try {
    // ReadCommonRule passes over this key, but a direct call with it is an error. The message
    // shows the number of kPrefilter, 33, and the id 0 of a rule that has not read one.
    ReadCommonRuleParam(rule, RuleParam::kPrefilter, *FindChildNode(tree.Root(), "prefilter"),
                        index_);
    // Reached when nothing was thrown; without it the test would pass silently.
    ADD_FAILURE() << "no exception";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(),
                 "Invalid rule format. Unknown common rule param id \"33\"for rule id \"0\"");
  }
}

}  // namespace
}  // namespace asset_discovery

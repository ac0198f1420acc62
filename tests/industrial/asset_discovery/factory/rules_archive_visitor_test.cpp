/*
 * Feeds archive entries one at a time to the visitor and checks what reaches the factory's
 * databases and what its tracer records. The base fixture builds a factory that has read no
 * archive; Visit hands over an entry and AssetIds reads the stored asset rules back. Bad input has
 * to show in the tracer, because Visit expects the visitor to return true for every entry. The
 * derived fixtures replace the API version, the running area or the protocol stack table, which
 * the factory takes at construction.
 */
#include "factory/rules_archive_visitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/trace_levels.h"
#include "factory/asset_discovery_factory.h"
#include "rules/rule_area.h"
#include "support/counting_profiler.h"
#include "support/recording_tracer.h"
#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using test::YamlLines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// An asset rule in flow style whose pattern and description name its id.
std::string AssetRule(uint32_t id, const std::string& extraKeys = "") {
  // The text ends in a newline, so several calls can be added up to one file that repeats the
  // asset_rule key. extraKeys lands before the closing brace and must bring its own comma: ",
  // bogus: 1" gives "prefilter: {pattern: rule2}, bogus: 1}".
  return "asset_rule: {id: " + std::to_string(id) + ", confidence: 50, message: rule " +
         std::to_string(id) + ", asset: {type: software, key: AssetKey_Model, description: Model " +
         std::to_string(id) + "}, protocols: [tcp], prefilter: {pattern: rule" +
         std::to_string(id) + "}" + extraKeys + "}\n";
}

// A protocol rule whose single description is the protocol-stack key `stackKey`.
std::string ProtocolRule(uint32_t id, const std::string& stackKey) {
  return "protocol_rule: {id: " + std::to_string(id) + ", confidence: 90, message: Stack " +
         std::to_string(id) +
         ", asset: {type: software, key: ProtocolStack_Key, description: " + stackKey +
         "}, protocols: [tcp], prefilter: {pattern: stack" + std::to_string(id) + "}}\n";
}

// A factory before its archive is read, with the visitor that fills it.
class RulesArchiveVisitorTest : public ::testing::Test {
 protected:
  explicit RulesArchiveVisitorTest(ProtocolStackTable table = {{"modbus", 502}},
                                   uint32_t apiVersion = 8, ProductArea area = ProductArea::kPlexa)
      : factory_(std::make_unique<AssetDiscoveryFactory>(
            &tracer_, &profiler_, LoadDefaultSettings(), apiVersion, area, std::move(table))) {}

  // Hands one entry to the visitor as the archive reader would.
  void Visit(const std::string& path, const std::string& data) {
    // The section is the text before the first slash: "rules2/deep/b.yaml" gives "rules2", while
    // "a.yaml" and "/rules/a.yaml" both give an empty one.
    const size_t slash = path.find('/');
    const std::string top = slash == std::string::npos ? "" : path.substr(0, slash);
    EXPECT_TRUE(RulesArchiveVisitor(*factory_)({top, path, data})) << path;
  }

  // Ids come in database index order, so an ElementsAre check on them also fixes the order in
  // which the rules were stored.
  std::vector<uint32_t> AssetIds() const {
    std::vector<uint32_t> ids;
    const AssetDatabase& database = *factory_->GetAssetDatabase();
    for (uint32_t index = 0; index < database.RuleCount(); ++index) {
      ids.push_back(database.Rule(index).common.id);
    }
    return ids;
  }

  // The factory is given the addresses of the tracer and the profiler, so both are declared before
  // it: members are destroyed in reverse order, and the factory goes first.
  test::RecordingTracer tracer_;
  test::CountingProfiler profiler_;
  std::unique_ptr<AssetDiscoveryFactory> factory_;
};

// One counter runs through both loops: ids 1 to 3 belong to the accepted paths and 4 to 10 to the
// others. The section name must match exactly, case included, but the file needs no .yaml ending,
// as "rules3/c" shows.
TEST_F(RulesArchiveVisitorTest, LoadsRuleFilesOfTheThreeSectionsOnly) {
  uint32_t id = 0;
  for (const char* path : {"rules/a.yaml", "rules2/deep/b.yaml", "rules3/c"}) {
    Visit(path, AssetRule(++id));
  }
  for (const char* path : {"Rules/a.yaml", "RULES2/a.yaml", "rules4/a.yaml", "rule/a.yaml",
                           "a.yaml", "other/rules/a.yaml", "/rules/a.yaml"}) {
    Visit(path, AssetRule(++id));
  }
  EXPECT_THAT(AssetIds(), ElementsAre(1, 2, 3));
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

// Each rule fails on its own: rule 2 and the unknown firewall_rule key leave one error each, in
// file order, and rules 1 and 3 still load.
TEST_F(RulesArchiveVisitorTest, BadRuleIsSkippedAndTheOthersOfItsFileLoad) {
  Visit("rules/assets.yaml",
        AssetRule(1) + AssetRule(2, ", bogus: 1") + AssetRule(3) + "firewall_rule: {id: 4}\n");
  EXPECT_THAT(AssetIds(), ElementsAre(1, 3));
  EXPECT_THAT(tracer_.Lines(),
              ElementsAre(
                  test::RecordingTracer::Line{
                      kTraceError,
                      "Error while reading rule from rules/assets.yaml. Invalid rule "
                      "format. Bad asset rule parameter name bogus\" for rule id \"2\""},
                  test::RecordingTracer::Line{
                      kTraceError,
                      "Error while reading rule from rules/assets.yaml. Invalid rules "
                      "format. Unknown rule name \"firewall_rule\""}));
}

TEST_F(RulesArchiveVisitorTest, RuleFilesThatAreNoRuleMaps) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> errors;
  };
  const std::vector<Case> cases{
      {"sequence root",
       "- " + AssetRule(1),
       {"Error while reading rule from rules/f.yaml. Invalid rules format. Rule data not "
        "specified"}},
      {"empty key",
       "'': {id: 1}\n",
       {"Error while reading rule from rules/f.yaml. Invalid rules format. Unknown rule name "
        "\"\""}},
      {"single word", "justaword\n", {}},
      {"empty file", "\n", {}},
  };
  for (const Case& c : cases) {
    // Lines from the case before would otherwise count as errors of this one.
    tracer_.Clear();
    Visit("rules/f.yaml", c.text);
    EXPECT_EQ(tracer_.TextsAt(kTraceError), c.errors) << c.name;
  }
  // The sequence case holds a well-formed rule, which must not load from inside a list.
  EXPECT_THAT(AssetIds(), IsEmpty());
}

// Rule 1 stands before the broken line and is still lost with its file, while the next file loads
// as usual.
TEST_F(RulesArchiveVisitorTest, FileThatIsNotYamlIsSkippedWhole) {
  Visit("rules/broken.yaml", AssetRule(1) + "asset_rule: [unclosed\n");
  Visit("rules/good.yaml", AssetRule(2));
  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre(StartsWith("Invalid rules format in rules/broken.yaml: ")));
  EXPECT_THAT(AssetIds(), ElementsAre(2));
}

// Both files define id 1. The first stays in the database, and the error names the second file,
// where the repeated id was met.
TEST_F(RulesArchiveVisitorTest, RuleRefusedByTheDatabaseIsTracedWithItsFile) {
  Visit("rules/a.yaml", AssetRule(1));
  Visit("rules/b.yaml", AssetRule(1));
  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre(StartsWith("Error while reading rule from rules/b.yaml. ")));
  EXPECT_THAT(AssetIds(), ElementsAre(1));
}

TEST_F(RulesArchiveVisitorTest, ProtocolRuleWithUnknownStackKeyIsIgnoredAtLevel500) {
  Visit("rules/protocols.yaml", ProtocolRule(7, "profinet") + ProtocolRule(8, "modbus"));
  EXPECT_THAT(tracer_.Lines(),
              ElementsAre(test::RecordingTracer::Line{
                  500,  // the number the host's tracer sees
                  "[AssetDiscovery] Ignore rule \"Stack 7\" (id=7). Wrong protocol stack table "
                  "key.\n"}));
  EXPECT_THAT(AssetIds(), ElementsAre(8));
  // Rule 7 was never stored, so index 0 is rule 8. Its description "modbus" has been replaced by
  // the table's number for that key, as an int32_t and not as text.
  EXPECT_EQ(factory_->GetAssetDatabase()->Rule(0).common.attributes[0].value,
            AttributeValue(int32_t{502}));
}

// The entry's text is kept as it is, and a later entry of the same name replaces it. The copy
// under rules/ is read as a rule file instead; its single word "elsewhere" holds no rule and
// leaves no trace.
TEST_F(RulesArchiveVisitorTest, FeaturesEntryIsTheLastRootEntryOfItsExactName) {
  Visit("protocol_stack_features_v3.yaml", "first");
  Visit("protocol_stack_features_v3.yaml", "second");
  for (const char* path :
       {"rules/protocol_stack_features_v3.yaml", "other/protocol_stack_features_v3.yaml",
        "Protocol_stack_features_v3.yaml", "protocol_stack_features_v3.yml"}) {
    Visit(path, "elsewhere");
  }
  EXPECT_EQ(factory_->GetProtocolStackFeatures(), "second");
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------

class RulesArchiveVisitorFilterTest : public RulesArchiveVisitorTest {
 protected:
  RulesArchiveVisitorFilterTest() : RulesArchiveVisitorTest({{"modbus", 502}}, 4) {}
};

// With API version 4 and area plexa, rule 1 starts too late, rule 2 ends too early and rule 3 is
// for another area. Rule 4 has 4 as both limits and loads, so both ends of the range are
// inclusive.
TEST_F(RulesArchiveVisitorFilterTest, RulesOutsideApiRangeOrAreaAreDroppedSilently) {
  Visit("rules/filtered.yaml",
        YamlLines({
            AssetRule(1, ", api_from: 5"),
            AssetRule(2, ", api_to: 3"),
            AssetRule(3, ", area: [brask]"),
            AssetRule(4, ", api_from: 4, api_to: 4, area: [plexa]"),
            "vendor_rule: {id: 5, confidence: 9, api_from: 5, host: {vendor: V}, "
            "vendor_mac_list: ['00:11:22']}",
            "fingerprint_rule: {id: 6, confidence: 9, area: [brask], asset: {type: software, "
            "key: AssetKey_Os, description: Os}, ttl: [[64]], tcp_flags: [syn], "
            "tcp_win_size: [[8192]]}",
        }));
  EXPECT_THAT(AssetIds(), ElementsAre(4));
  // Rule 6 is the only fingerprint rule visited, so a missing bucket for its SYN flag shows that
  // it was dropped.
  EXPECT_EQ(factory_->GetFingerprintDatabase()->FindBucket(FingerprintKey(0, kTcpFlagSyn, false)),
            nullptr);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

class RulesArchiveVisitorUnknownAreaTest : public RulesArchiveVisitorTest {
 protected:
  RulesArchiveVisitorUnknownAreaTest()
      : RulesArchiveVisitorTest({{"modbus", 502}}, 8, ProductArea{7}) {}
};

// The area test refuses an unknown running area with a standard exception of its own.
TEST_F(RulesArchiveVisitorUnknownAreaTest, OtherStandardExceptionIsTracedAsInvalidFormat) {
  // The expected text is taken from the area test itself, so a change of its wording does not
  // break this test.
  std::string areaError;
  try {
    IsRuleAreaAllowed(ProductArea{7}, {ProductArea::kPlexa});
  } catch (const std::invalid_argument& error) {
    areaError = error.what();
  }
  // Without an exception text the comparison below would prove nothing, so the test stops here.
  ASSERT_FALSE(areaError.empty());

  // Only rule 1 names an area and so reaches the throwing test. The trace reads like that of an
  // unreadable file, yet only this rule is lost and rule 2 loads.
  Visit("rules/areas.yaml", AssetRule(1, ", area: [plexa]") + AssetRule(2));
  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre("Invalid rules format in rules/areas.yaml: " + areaError));
  EXPECT_THAT(AssetIds(), ElementsAre(2));
}

class RulesArchiveVisitorEmptyTableTest : public RulesArchiveVisitorTest {
 protected:
  RulesArchiveVisitorEmptyTableTest() : RulesArchiveVisitorTest({}) {}
};

// An empty table is an error for the rule, unlike a filled table that lacks the key, where the
// rule is ignored with a trace at level 500.
TEST_F(RulesArchiveVisitorEmptyTableTest, ProtocolRuleFailsAsABadRule) {
  Visit("rules/protocols.yaml", ProtocolRule(7, "modbus"));
  EXPECT_THAT(tracer_.Lines(),
              ElementsAre(test::RecordingTracer::Line{
                  kTraceError,
                  "Error while reading rule from rules/protocols.yaml. Unable to find and replace "
                  "protocol stack id for rule id \"7\". Protocol Stack ID Table is empty"}));
  EXPECT_THAT(AssetIds(), IsEmpty());
}

}  // namespace
}  // namespace asset_discovery

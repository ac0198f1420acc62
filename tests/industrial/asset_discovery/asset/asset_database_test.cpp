/*
 * Exercises the database that files asset rules per protocol class, from adding rules to scanning
 * with the compiled result. Rules are read from short texts and pass through AddRule, which
 * stores, silently skips or refuses them. Rules with patterns end up in a Hyperscan database per
 * class and port-only rules in a port index, and both refer to a rule by its position in the
 * database and not by its id. Compile() must run before a class can be scanned.
 */
#include "asset/asset_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "asset_rule_fixture.h"
#include "common/asset_exception.h"
#include "common/trace_levels.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::IsNull;
using ::testing::Pointee;

// A port key holds the protocol layer in the upper 16 bits and the port in the lower 16. TCP is
// class 3, so port 502 gives 0x301F6.
constexpr uint32_t kTcpKey = static_cast<uint32_t>(ProtocolLayer::kTcp) << 16;
constexpr uint32_t kUdpKey = static_cast<uint32_t>(ProtocolLayer::kUdp) << 16;

int CollectId(unsigned int id, unsigned long long /*from*/, unsigned long long /*to*/,
              unsigned int /*flags*/, void* context) {
  static_cast<std::set<unsigned int>*>(context)->insert(id);
  // Returning 0 tells Hyperscan to go on scanning; any other value would end the scan at the first
  // match.
  return 0;
}

// The ids a class database reports for `payload`, scanned with a clone of its scratch.
std::set<unsigned int> ScanClass(const AssetDatabase& database, ProtocolLayer layer,
                                 std::string_view payload) {
  const HyperscanDatabase& classDatabase = database.ClassDatabase(static_cast<std::size_t>(layer));
  hs_scratch_t* raw = nullptr;
  EXPECT_EQ(classDatabase.CloneScratch(&raw), HS_SUCCESS);
  // Takes ownership at once, so the cloned scratch is freed on every way out of the function.
  const HsScratchPtr scratch(raw);
  std::set<unsigned int> ids;
  EXPECT_EQ(hs_scan(classDatabase.Database(), payload.data(),
                    static_cast<unsigned int>(payload.size()), 0, scratch.get(), CollectId, &ids),
            HS_SUCCESS);
  return ids;
}

class AssetDatabaseTest : public ::testing::Test {
 protected:
  // The database is built from the tracer and the filter, so reader_ and filter_ must stay
  // declared ahead of database_: members are initialized in the order of declaration.
  AssetDatabaseTest(RuleFilter filter = RuleFilter(8, ProductArea::kAny),
                    std::string_view settings = {})
      : filter_(filter), database_(&reader_.tracer(), ReadSettings(settings), filter_) {}

  // The message AddRule refuses `rule` with, or "added" / "skipped" by the rule count.
  std::string Add(const AssetRule& rule) {
    // Taken beforehand so that a refusal can be checked to leave the count as it was. Exceptions
    // other than AssetException are not caught and fail the test.
    const uint32_t before = database_.RuleCount();
    try {
      database_.AddRule(rule);
    } catch (const AssetException& error) {
      EXPECT_EQ(database_.RuleCount(), before);
      return error.what();
    }
    return database_.RuleCount() == before ? "skipped" : "added";
  }

  std::vector<std::string> PatternsOf(ProtocolLayer layer) const {
    return database_.ClassDatabase(static_cast<std::size_t>(layer)).Patterns();
  }

  test::AssetRuleReader reader_;
  RuleFilter filter_;
  AssetDatabase database_;
};

TEST_F(AssetDatabaseTest, StartsEmptyWithNineClasses) {
  EXPECT_FALSE(database_.IsCompiled());
  // The valid class indexes are therefore 0 to 8.
  EXPECT_EQ(database_.ClassCount(), 9u);
  EXPECT_EQ(database_.RuleCount(), 0u);
  EXPECT_THAT(database_.PortKeys(), IsEmpty());
}

TEST_F(AssetDatabaseTest, PatternsAreFiledPerClassWithTheRuleIndexAsId) {
  database_.AddRule(reader_.Rule(10, "protocols: [tcp], prefilter: {pattern: hello, flags: i}"));
  database_.AddRule(reader_.Rule(
      11, "protocols: [udp, tcp], prefilter: {pattern: two}, prefilter: {pattern: one}"));

  const HyperscanDatabase& tcp = database_.ClassDatabase(3);
  // The second rule names "two" before "one", yet they are filed as "one", "two". The order in the
  // rule text is not kept.
  EXPECT_THAT(tcp.Patterns(), ElementsAre("hello", "one", "two"));
  // These are positions counted from 0, not the rule ids 10 and 11. A rule with two patterns
  // appears twice under the same number.
  EXPECT_THAT(tcp.Ids(), ElementsAre(0, 1, 1));
  // Single match is set for every pattern, while caseless is added only for the rule that carries
  // the flag i.
  EXPECT_THAT(tcp.Flags(), ElementsAre(HS_FLAG_SINGLEMATCH | HS_FLAG_CASELESS, HS_FLAG_SINGLEMATCH,
                                       HS_FLAG_SINGLEMATCH));
  EXPECT_THAT(PatternsOf(ProtocolLayer::kUdp), ElementsAre("one", "two"));
  EXPECT_EQ(database_.Rule(1).common.id, 11u);
  EXPECT_THAT(database_.PortKeys(), IsEmpty());
}

TEST_F(AssetDatabaseTest, CompiledClassDatabasesReportRuleIndexes) {
  database_.AddRule(reader_.Rule(10, "protocols: [tcp], prefilter: {pattern: hello, flags: i}"));
  database_.AddRule(reader_.Rule(11, "protocols: [udp], prefilter: {pattern: world}"));
  database_.AddRule(reader_.Rule(
      12, "protocols: [tcp, udp], prefilter: {pattern: both}, prefilter: {pattern: twice}"));

  database_.Compile();

  ASSERT_TRUE(database_.IsCompiled());
  // Rule 0 matches HELLO because it ignores case, and rule 2 matches through both of its patterns
  // but appears once in the set. Rule 1 is missing although "world" occurs, since it was filed for
  // UDP only.
  EXPECT_THAT(ScanClass(database_, ProtocolLayer::kTcp, "HELLO world both twice"),
              ElementsAre(0, 2));
  EXPECT_THAT(ScanClass(database_, ProtocolLayer::kUdp, "hello world"), ElementsAre(1));
  for (std::size_t protocolClass : {0, 1, 2, 5, 6, 7, 8}) {
    // A class without patterns has no Hyperscan database even after a successful Compile(), so
    // callers must expect null here.
    EXPECT_THAT(database_.ClassDatabase(protocolClass).Database(), IsNull()) << protocolClass;
  }
  // Compiling empties the pattern lists, while the rules themselves stay, as the count below
  // shows.
  EXPECT_THAT(PatternsOf(ProtocolLayer::kTcp), IsEmpty());
  EXPECT_EQ(database_.RuleCount(), 3u);
}

TEST_F(AssetDatabaseTest, PortOnlyRulesFileEveryPortUnderTheirClasses) {
  database_.AddRule(reader_.Rule(1, "protocols: [tcp], ports: {src: [[502]], dst: [[102]]}"));
  database_.AddRule(reader_.Rule(2, "protocols: [udp, tcp], ports: {dst: [[502]]}"));

  // Source and destination ports share one key: 502 is a source port in rule 0 and a destination
  // port in rule 1, and both are listed. A hit therefore does not tell the direction.
  EXPECT_THAT(database_.FindPortKey(kTcpKey | 502), Pointee(ElementsAre(0, 1)));
  EXPECT_THAT(database_.FindPortKey(kTcpKey | 102), Pointee(ElementsAre(0)));
  EXPECT_THAT(database_.FindPortKey(kUdpKey | 502), Pointee(ElementsAre(1)));
  EXPECT_THAT(database_.FindPortKey(kUdpKey | 102), IsNull());
  // Without layer bits the key belongs to class 0, where nothing was filed.
  EXPECT_THAT(database_.FindPortKey(502), IsNull());
  EXPECT_THAT(database_.FindPortKey(UINT32_MAX), IsNull());
  EXPECT_EQ(MakePortKey(ProtocolLayer::kTcp, 502), kTcpKey | 502);
  std::vector<uint32_t> keys;
  for (const auto& entry : database_.PortKeys()) {
    keys.push_back(entry.first);
  }
  // Keys come in ascending order, so by class first and by port within a class.
  EXPECT_THAT(keys, ElementsAre(kTcpKey | 102, kTcpKey | 502, kUdpKey | 502));
}

TEST_F(AssetDatabaseTest, PatternRuleWithPortsFilesNoPortKey) {
  database_.AddRule(reader_.Rule(1,
                                 "protocols: [tcp], prefilter: {pattern: a}, "
                                 "ports: {src: [[80]]}"));

  // A rule with a pattern is found through that pattern, so its ports do not enter the port index.
  EXPECT_THAT(database_.PortKeys(), IsEmpty());
  EXPECT_THAT(PatternsOf(ProtocolLayer::kTcp), ElementsAre("a"));
}

TEST_F(AssetDatabaseTest, AddPortKeyFilesTheNextIndex) {
  database_.AddRule(reader_.Rule(1));
  // Files the index that the next added rule will get: one rule is stored, so that is 1. Port keys
  // thus have to be filed before their rule is stored. Filing the same key twice for one index
  // leaves a single entry.
  database_.AddPortKey(kUdpKey | 53);
  database_.AddPortKey(kUdpKey | 53);

  EXPECT_THAT(database_.FindPortKey(kUdpKey | 53), Pointee(ElementsAre(1)));
}

TEST_F(AssetDatabaseTest, OnlyPortOnlyRulesLeaveTheDatabaseUncompiled) {
  database_.AddRule(reader_.Rule(1, "protocols: [tcp], ports: {src: [[502]]}"));
  database_.Compile();

  // Not compiled does not mean unusable: with no pattern there is nothing to compile, and the port
  // lookup below still works.
  EXPECT_FALSE(database_.IsCompiled());
  EXPECT_EQ(database_.RuleCount(), 1u);
  EXPECT_THAT(database_.FindPortKey(kTcpKey | 502), Pointee(ElementsAre(0)));
}

TEST_F(AssetDatabaseTest, HyperscanRefusalReachesTheCaller) {
  // AddRule takes the unbalanced parenthesis without complaint; the expression is parsed only when
  // the class is compiled.
  database_.AddRule(reader_.Rule(1, "protocols: [udp], prefilter: {pattern: 'foo(bar'}"));
  // Written as try and catch because the start of the message matters, not just the exception
  // type. FAIL covers the case that nothing is thrown.
  try {
    database_.Compile();
    FAIL() << "no exception";
  } catch (const AssetException& error) {
    EXPECT_THAT(error.what(), ::testing::StartsWith("Unable to compile hyperscan database. "
                                                    "Pattern \"foo(bar\" failed compilation"));
  }
  EXPECT_FALSE(database_.IsCompiled());
}

TEST_F(AssetDatabaseTest, DuplicateIdIsRefusedUnlessTheRuleIsSkipped) {
  database_.AddRule(reader_.Rule(1));

  EXPECT_EQ(Add(reader_.Rule(1, "protocols: [udp], prefilter: {pattern: other}")),
            "Unable to add new asset rule. Rule id \"1\" already exist");
  // Id 1 is taken here too, yet the result is a skip: the version and API range tests come before
  // the duplicate test, so a rule that does not apply cannot cause a refusal.
  EXPECT_EQ(Add(reader_.Rule(1, "version: '2.7', protocols: [udp], prefilter: {pattern: x}")),
            "skipped");
  EXPECT_EQ(Add(reader_.Rule(1, "api_from: 9, protocols: [udp], prefilter: {pattern: x}")),
            "skipped");
  EXPECT_THAT(PatternsOf(ProtocolLayer::kUdp), IsEmpty());
}

// Same content as `stored` except the conditions the content test leaves out.
TEST_F(AssetDatabaseTest, DuplicateContentNamesTheStoredRule) {
  const std::string keys = "protocols: [llc], prefilter: {pattern: abc}";
  const std::string common =
      "confidence: 50, message: m, asset: {type: software, key: K, "
      "description: D}, ";
  // Stored first with another pattern, so the message has to name the rule that really matches, id
  // 2, and not simply the first one.
  database_.AddRule(reader_.Rule(1, "protocols: [llc], prefilter: {pattern: other}"));
  database_.AddRule(reader_.Read("{id: 2, " + common + keys + ", llcheader: 0xAAAA03}"));

  // A different llcheader or ethertype does not make a rule distinct, but a different version
  // does, as the rule with id 5 shows.
  EXPECT_EQ(Add(reader_.Read("{id: 3, " + common + keys + ", llcheader: 0xAAAA04}")),
            "Unable to add new asset rule. Duplicate content for rules with IDs \"3\" and \"2\" ");
  EXPECT_EQ(Add(reader_.Read("{id: 4, " + common + keys + ", ethertype: 0x88B8}")),
            "Unable to add new asset rule. Duplicate content for rules with IDs \"4\" and \"2\" ");
  EXPECT_EQ(Add(reader_.Read("{id: 5, " + common + "version: '3.0', " + keys + "}")), "added");
  // Equal pattern texts from different rules are both kept. The refused rules 3 and 4 have left
  // nothing behind.
  EXPECT_THAT(PatternsOf(ProtocolLayer::kLlc), ElementsAre("other", "abc", "abc"));
}

// A refused rule files nothing, so the next rule takes the index it would have had.
TEST_F(AssetDatabaseTest, ClassRefusalsLeaveNoPatternOrPortKey) {
  database_.AddRule(reader_.Rule(1));

  // Each rule mixes TCP with a class that has no ports. A rule with a pattern and a port-only rule
  // are refused with different messages, and in both cases TCP must stay untouched although it is
  // a permitted class.
  EXPECT_EQ(Add(reader_.Rule(2,
                             "protocols: [tcp, llc], prefilter: {pattern: refused}, "
                             "ports: {dst: [[80]]}")),
            "Unable to add new asset rule id \"2\". Invalid protocol. TCP/UDP ports is specified "
            "(missing TCP or/and UDP only)");
  EXPECT_EQ(Add(reader_.Rule(3, "protocols: [tcp, eth], ports: {src: [[502]]}")),
            "Unable to add new asset fast rule id \"3\". Invalid protocol (missing TCP or/and UDP "
            "only)");
  EXPECT_THAT(database_.PortKeys(), IsEmpty());

  database_.AddRule(reader_.Rule(4, "protocols: [tcp], prefilter: {pattern: next}"));
  const HyperscanDatabase& tcp = database_.ClassDatabase(3);
  EXPECT_THAT(tcp.Patterns(), ElementsAre("abc", "next"));
  // The new rule gets index 1, directly after the first one. Had a refused rule used up an index,
  // the pattern ids would no longer match the stored rules.
  EXPECT_THAT(tcp.Ids(), ElementsAre(0, 1));
  EXPECT_THAT(PatternsOf(ProtocolLayer::kLlc), IsEmpty());
  EXPECT_EQ(database_.Rule(1).common.id, 4u);
}

TEST_F(AssetDatabaseTest, PatternRuleWithoutPortsMayUseEveryClass) {
  EXPECT_EQ(Add(reader_.Rule(1,
                             "protocols: [eth, ipv4, tcp, udp, goose, lldp, cdp, llc], "
                             "prefilter: {pattern: a}")),
            "added");
  // The eight protocols named in the rule fill classes 1 to 8; class 0 is not among them.
  for (std::size_t protocolClass = 1; protocolClass < 9; ++protocolClass) {
    EXPECT_THAT(database_.ClassDatabase(protocolClass).Patterns(), ElementsAre("a"));
  }
}

// Records built in code may hold any layer number; one beyond the class list is refused whole.
TEST_F(AssetDatabaseTest, ClassBeyondTheClassListIsRefused) {
  AssetRule rule = reader_.Rule(1, "protocols: [tcp], prefilter: {pattern: a}");
  // One past the last class, 8. Without the range check the number would be used as an index
  // beyond the class list.
  rule.protocols.insert(static_cast<ProtocolLayer>(9));

  EXPECT_EQ(Add(rule), "Unable to add new asset rule id \"1\". Invalid protocol class 9");
  // TCP is valid and comes ahead of 9, so an empty list shows that all classes are checked before
  // the first pattern is filed.
  EXPECT_THAT(PatternsOf(ProtocolLayer::kTcp), IsEmpty());
}

// One rule variant and whether AddRule is expected to store it; a false case must be skipped
// without an exception.
struct GateCase {
  std::string keys;  // added before the protocols
  bool added;
};

class AssetDatabaseVersionTest : public AssetDatabaseTest {};

TEST_F(AssetDatabaseVersionTest, VersionTextMustHoldASupportedVersion) {
  // A supported version only has to occur somewhere in the text: '12.8' passes because it contains
  // 2.8, and '3.05' because it contains 3.0. The dot is literal, so '31' and '2,8' are skipped. A
  // rule without a version is accepted.
  const std::vector<GateCase> cases{
      {"", true},
      {"version: '2.8', ", true},
      {"version: '2.9', ", true},
      {"version: '3.0', ", true},
      {"version: '3.1', ", true},
      {"version: '12.8', ", true},
      {"version: '3.1.4', ", true},
      {"version: '3.05', ", true},
      {"version: 'v2.8-beta', ", true},
      {"version: '2.7', ", false},
      {"version: '3', ", false},
      {"version: '31', ", false},
      {"version: '2', ", false},
      {"version: '2,8', ", false},
  };
  uint32_t id = 1;
  for (const GateCase& gate : cases) {
    const uint32_t count = database_.RuleCount();
    // Every case gets a fresh id, so the duplicate id test cannot be what decides the outcome.
    database_.AddRule(reader_.Rule(id++, gate.keys + std::string(test::kTcpPatternKeys)));
    EXPECT_EQ(database_.RuleCount(), count + (gate.added ? 1 : 0)) << gate.keys;
  }
  // Skipping a rule leaves no trace line, so only the rule count tells that it was left out.
  EXPECT_THAT(reader_.tracer().Lines(), IsEmpty());
}

class AssetDatabaseFilterTest : public AssetDatabaseTest {
 protected:
  // Fixed to API 4 and one area, so the cases can lie just inside and just outside each bound.
  AssetDatabaseFilterTest() : AssetDatabaseTest(RuleFilter(4, ProductArea::kPlexa)) {}
};

TEST_F(AssetDatabaseFilterTest, ApiRangeAndAreaDecideWhichRulesEnter) {
  // Both ends of the API range are inclusive: 4 to 4 contains API 4, while a start of 5 or an end
  // of 3 excludes it. With several areas, one match is enough, and a rule that names no area
  // passes.
  const std::vector<GateCase> cases{
      {"api_from: 4, api_to: 4, ", true},
      {"api_from: 3, ", true},
      {"api_to: 9, ", true},
      {"area: [plexa], ", true},
      {"area: [plexa, brask], ", true},
      {"api_from: 5, ", false},
      {"api_to: 3, ", false},
      {"area: [brask], ", false},
      // A mask other than the default raises api_from to 5.
      {"asset: {type: software, key: K, description: D, user_visible: false, "
       "send_to_server: false, add_to_device: false}, ",
       false},
  };
  uint32_t id = 1;
  for (const GateCase& gate : cases) {
    const uint32_t count = database_.RuleCount();
    database_.AddRule(reader_.Rule(id++, gate.keys + std::string(test::kTcpPatternKeys)));
    EXPECT_EQ(database_.RuleCount(), count + (gate.added ? 1 : 0)) << gate.keys;
  }
  // Five entries for the five accepted cases; the skipped ones have filed no pattern.
  EXPECT_THAT(PatternsOf(ProtocolLayer::kTcp), ElementsAre("abc", "abc", "abc", "abc", "abc"));
  EXPECT_THAT(reader_.tracer().Lines(), IsEmpty());
}

TEST(AssetDatabaseAreaTest, AreaTestErrorPassesThrough) {
  test::AssetRuleReader reader;
  // The area is a number cast to the enumeration, which makes the area test itself throw.
  const RuleFilter filter(8, static_cast<ProductArea>(7));
  AssetDatabase database(&reader.tracer(), LoadDefaultSettings(), filter);

  // The exception arrives as std::invalid_argument and is not wrapped in an AssetException, so
  // callers that catch only the latter will not see it. The count below confirms that no rule was
  // stored.
  EXPECT_THROW(
      database.AddRule(reader.Rule(1, "area: [plexa], " + std::string(test::kTcpPatternKeys))),
      std::invalid_argument);
  EXPECT_EQ(database.RuleCount(), 0u);
}

class AssetDatabaseProfilingTest : public AssetDatabaseTest {
 protected:
  // Profiling is switched on through the settings text, which is read when the database is
  // constructed.
  AssetDatabaseProfilingTest()
      : AssetDatabaseTest(RuleFilter(8, ProductArea::kAny), "enableCompileProfiling: true\n") {}
};

TEST_F(AssetDatabaseProfilingTest, CompileReportsEveryClassThatHasPatterns) {
  database_.AddRule(reader_.Rule(1, "protocols: [tcp, udp], prefilter: {pattern: abc}"));
  database_.Compile();

  // Two lines per class with patterns, here for TCP and UDP. The seven empty classes report
  // nothing. Only the start of the time line is compared, since the measured time varies.
  EXPECT_THAT(reader_.tracer().TextsAt(kTraceInfo),
              ElementsAre("HyperscanDatabase. Compilation Time Report:",
                          ::testing::StartsWith("Compilation Time: "),
                          "HyperscanDatabase. Compilation Time Report:",
                          ::testing::StartsWith("Compilation Time: ")));
  EXPECT_TRUE(database_.IsCompiled());
}

TEST_F(AssetDatabaseTest, CompileWritesNoReportWithoutProfiling) {
  database_.AddRule(reader_.Rule(1));
  database_.Compile();

  EXPECT_THAT(reader_.tracer().Lines(), IsEmpty());
}

}  // namespace
}  // namespace asset_discovery

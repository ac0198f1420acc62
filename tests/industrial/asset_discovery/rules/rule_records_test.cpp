/*
 * Checks the records a rule is made of: attribute values and patterns, the sorted attribute list,
 * the port sets, and the content comparison of whole rules. Small builders produce attributes that
 * differ in one respect, so each ordering test isolates the field that decides. The list rests on
 * the attribute comparison, which leaves out the mask, and the rule comparison in turn covers
 * host, ports, attributes and version. Its result must keep its sign when the arguments are
 * swapped and agree with the equality and less-than helpers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "postprocess/post_processor.h"
#include "rules/asset_attribute.h"
#include "rules/common_rule.h"
#include "support/recording_tracer.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;

constexpr uint32_t kModelKey = 4;

// Type and key are fixed, so two attributes from here differ just by value and mask, and the mask
// does not count when a list looks for duplicates.
AssetAttribute Attribute(AttributeValue value, AttributeMask mask = kDefaultAttributeMask) {
  AssetAttribute attribute;
  attribute.type = AssetType::kHardware;
  attribute.key = kModelKey;
  attribute.value = std::move(value);
  attribute.mask = mask;
  return attribute;
}

// The alternative is picked by index because both integer kinds could hold the same number.
// Protocol(5) and Description(5) therefore stay different values, and a Protocol sorts first
// whatever its number.
AttributeValue Protocol(int32_t id) {
  return AttributeValue(std::in_place_index<0>, id);
}
AttributeValue Description(uint32_t id) {
  return AttributeValue(std::in_place_index<1>, id);
}
AttributeValue Pattern(std::string_view text) {
  return AttributePattern::Compile(text);
}

// The shared pattern leaves the post-processor as the sole difference. A null name leaves it
// empty; a name the table lacks makes at() throw.
AssetAttribute WithPostProcessor(const char* name) {
  AssetAttribute attribute = Attribute(Pattern("(x)"));
  if (name != nullptr) {
    attribute.post_processor = PostProcessorTable().at(name);
  }
  return attribute;
}

// Copies the values in list order, so a test can compare the whole sequence at once.
std::vector<AttributeValue> Values(const AssetAttributeList& list) {
  std::vector<AttributeValue> values;
  for (const AssetAttribute& attribute : list) {
    values.push_back(attribute.value);
  }
  return values;
}

TEST(CommonRuleTest, NewRuleIsEmptyAndMeantForAllAreas) {
  test::RecordingTracer tracer;
  const CommonRule rule(&tracer);
  EXPECT_EQ(rule.tracer, &tracer);
  EXPECT_EQ(rule.id, 0u);
  EXPECT_EQ(rule.confidence, 0u);
  EXPECT_EQ(rule.api_from, 0u);
  EXPECT_EQ(rule.api_to, 0u);
  EXPECT_TRUE(rule.message.empty());
  EXPECT_TRUE(rule.version.empty());
  EXPECT_TRUE(rule.src_ports.empty());
  EXPECT_TRUE(rule.dst_ports.empty());
  EXPECT_TRUE(rule.attributes.empty());
  EXPECT_EQ(rule.host, AssetHost{});
  EXPECT_FALSE(rule.host.type.has_value());
  EXPECT_FALSE(rule.host.vendor.has_value());
  EXPECT_EQ(rule.areas, RuleAreaSet{ProductArea::kAll});
}

TEST(CommonRuleTest, PortSetKeepsEachPortOnceInOrder) {
  PortSet ports;
  EXPECT_TRUE(ports.insert(443).second);
  EXPECT_TRUE(ports.insert(80).second);
  EXPECT_FALSE(ports.insert(443).second);
  EXPECT_THAT(ports, ElementsAre(80, 443));
}

TEST(CommonRuleTest, MatchesPortsTestsSourceAndDestinationSeparately) {
  CommonRule rule(nullptr);
  rule.src_ports = {502};
  EXPECT_TRUE(rule.MatchesPorts(502, 1234));
  // The same two ports the other way round fail: 502 is now the destination, and dst_ports is
  // still empty.
  EXPECT_FALSE(rule.MatchesPorts(1234, 502));

  // One matching side is enough. Source 1234 is not in src_ports, but destination 443 is in
  // dst_ports; swapped, neither set holds its port.
  rule.dst_ports = {80, 443};
  EXPECT_TRUE(rule.MatchesPorts(1234, 443));
  EXPECT_FALSE(rule.MatchesPorts(443, 1234));

  // Empty port sets match nothing, not everything, even for port 0.
  const CommonRule withoutPorts(nullptr);
  EXPECT_FALSE(withoutPorts.MatchesPorts(0, 0));
}

TEST(CommonRuleTest, CopiesShareThePatternAndOwnTheRest) {
  CommonRule rule(nullptr);
  rule.attributes.Insert(Attribute(Pattern("model=(\\w+)")));
  rule.src_ports = {502};

  // The copy is taken before the two inserts below, so whatever they change must stay out of it.
  CommonRule copy = rule;
  rule.src_ports.insert(503);
  rule.attributes.Insert(Attribute(Pattern("serial=(\\w+)")));

  // Index 0 is the model pattern in both lists: "model" sorts before "serial", so the later insert
  // did not shift it. Equal pointers show that copying a rule does not compile its expression
  // again.
  const auto& original = std::get<AttributePattern>(rule.attributes[0].value);
  const auto& copied = std::get<AttributePattern>(copy.attributes[0].value);
  EXPECT_EQ(original.Shared().get(), copied.Shared().get());
  EXPECT_THAT(copy.src_ports, ElementsAre(502));
  EXPECT_EQ(copy.attributes.size(), 1u);

  const CommonRule moved = std::move(copy);
  EXPECT_EQ(std::get<AttributePattern>(moved.attributes[0].value).Shared().get(),
            original.Shared().get());
}

TEST(AttributePatternTest, IsCaseInsensitiveAndDotMatchesLineFeeds) {
  const AttributePattern pattern = AttributePattern::Compile("model=(.+);");
  boost::smatch match;
  // The match results hold iterators into this string, so it has to be a named object that
  // outlives them.
  const std::string payload = "MODEL=S7\n1200;";
  ASSERT_TRUE(boost::regex_search(payload, match, *pattern));
  EXPECT_EQ(match[1], "S7\n1200");
  // Compiled in, so a search that asks otherwise still crosses line feeds.
  EXPECT_TRUE(boost::regex_search(payload, match, *pattern, boost::match_not_dot_newline));
}

TEST(AttributePatternTest, ComparesOptionsThenExpressionText) {
  const AttributePattern pattern = AttributePattern::Compile("ab");
  const AttributePattern copy = pattern;
  EXPECT_EQ(pattern, copy);
  EXPECT_EQ(pattern, AttributePattern::Compile("ab"));
  // Equality looks at the text, not at what it finds: both expressions match the same input
  // because case is ignored, yet they are different patterns.
  EXPECT_NE(pattern, AttributePattern::Compile("AB"));

  // Options decide before the text: plain Perl syntax carries fewer option bits.
  EXPECT_LT(AttributePattern::Compile("zz", boost::regex::perl), pattern);
  EXPECT_LT(pattern, AttributePattern::Compile("abc"));
  EXPECT_LT(pattern, AttributePattern::Compile("b"));
  EXPECT_GT(pattern, AttributePattern::Compile("a"));
}

TEST(AssetAttributeListTest, OrdersValuesByAlternativeThenValue) {
  AssetAttributeList list;
  // The alternative decides before the number, so Protocol(5) precedes Description(0). Each number
  // is compared in its own type: -1 sorts before 5 as signed, and 4000000000 stays above 0 because
  // it is unsigned.
  for (AttributeValue value : {Pattern("b"), Description(4000000000u), Pattern("a"), Protocol(5),
                               Description(0), Protocol(-1)}) {
    EXPECT_TRUE(list.Insert(Attribute(std::move(value))));
  }
  EXPECT_THAT(Values(list), ElementsAre(Protocol(-1), Protocol(5), Description(0),
                                        Description(4000000000u), Pattern("a"), Pattern("b")));
}

TEST(AssetAttributeListTest, EqualAttributeKeepsTheFirstMask) {
  AssetAttributeList list;
  EXPECT_TRUE(list.Insert(Attribute(Description(17), 3)));
  // The mask takes no part in the comparison, so this counts as a duplicate. Insert returns false
  // and leaves the stored attribute, with its mask of 3, untouched.
  EXPECT_FALSE(list.Insert(Attribute(Description(17), kDefaultAttributeMask)));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].mask, 3);

  // The same expression compiled twice is the same attribute.
  EXPECT_TRUE(list.Insert(Attribute(Pattern("v(\\d+)"))));
  EXPECT_FALSE(list.Insert(Attribute(Pattern("v(\\d+)"))));
  EXPECT_EQ(list.size(), 2u);
}

TEST(AssetAttributeListTest, FieldsBeforeTheValueDecideTheOrder) {
  const auto make = [](AssetType type, uint32_t key, std::optional<uint32_t> paramLoc) {
    AssetAttribute attribute = Attribute(Protocol(1000));
    attribute.type = type;
    attribute.key = key;
    attribute.param_loc = paramLoc;
    return attribute;
  };
  AssetAttributeList list;
  // Inserted out of order on purpose. Type decides first, so this software entry ends up last
  // despite the lowest key. Among the hardware entries key 2 precedes key 9 although its param_loc
  // is higher, and for the two with key 9 the absent param_loc precedes 1.
  list.Insert(make(AssetType::kSoftware, 1, std::nullopt));
  list.Insert(make(AssetType::kHardware, 9, 1));
  list.Insert(make(AssetType::kHardware, 9, std::nullopt));
  list.Insert(make(AssetType::kHardware, 2, 5));
  std::vector<std::pair<uint32_t, std::optional<uint32_t>>> order;
  for (const AssetAttribute& attribute : list) {
    order.emplace_back(attribute.key, attribute.param_loc);
  }
  using Entry = std::pair<uint32_t, std::optional<uint32_t>>;
  EXPECT_THAT(
      order, ElementsAre(Entry{2, 5}, Entry{9, std::nullopt}, Entry{9, 1}, Entry{1, std::nullopt}));
}

TEST(AssetAttributeListTest, PostProcessorsOrderEmptyFirstThenByName) {
  AssetAttributeList list;
  EXPECT_TRUE(list.Insert(WithPostProcessor("format_siemens_version")));
  EXPECT_TRUE(list.Insert(WithPostProcessor("convert_to_hex")));
  EXPECT_TRUE(list.Insert(WithPostProcessor(nullptr)));
  EXPECT_FALSE(list.Insert(WithPostProcessor("convert_to_hex")));

  // Stops the test here on a wrong size, since the lines below index the list and dereference what
  // they find.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_FALSE(list[0].post_processor);
  // Two std::function objects cannot be compared with each other, so the function pointers they
  // hold are. target() returns null unless the stored type is exactly PostProcessFunction, so the
  // table's entries must hold that type for this to work.
  EXPECT_EQ(*list[1].post_processor.target<PostProcessFunction>(),
            *PostProcessorTable().at("convert_to_hex").target<PostProcessFunction>());
  EXPECT_EQ(*list[2].post_processor.target<PostProcessFunction>(),
            *PostProcessorTable().at("format_siemens_version").target<PostProcessFunction>());
}

TEST(AssetAttributeListTest, ReplaceValueKeepsThePosition) {
  AssetAttributeList list;
  list.Insert(Attribute(Description(30)));
  list.Insert(Attribute(Description(20)));
  // The list starts as 20, 30. Protocol(7) would sort before Description(20), but it stays at
  // index 1: replacing a value does not sort again, so afterwards the list may no longer follow
  // the attribute order.
  list.ReplaceValue(1, Protocol(7));
  EXPECT_THAT(Values(list), ElementsAre(Description(20), Protocol(7)));
  // Index 2 equals the size and is the first one refused.
  EXPECT_THROW(list.ReplaceValue(2, Protocol(1)), std::out_of_range);
}

// Each call compiles the pattern anew. Two rules from here share no pattern object, so they are
// equal by expression text and not by pointer.
CommonRule ContentRule() {
  CommonRule rule(nullptr);
  rule.id = 10;
  rule.confidence = 50;
  rule.message = "PLC";
  rule.version = "2.9";
  rule.src_ports = {502};
  rule.host.key = HostKey::kSrcIp;
  rule.host.vendor = 70;
  rule.attributes.Insert(Attribute(Pattern("fw=(\\S+)")));
  return rule;
}

TEST(RuleContentTest, OnlyHostPortsAttributesAndVersionCount) {
  struct Case {
    const char* change;
    std::function<void(CommonRule&)> apply;
    bool sameContent;
  };
  // One of the cases keeps a reference to this tracer, so it is declared before them and outlives
  // them.
  test::RecordingTracer tracer;
  const std::vector<Case> cases{
      {"tracer", [&](CommonRule& r) { r.tracer = &tracer; }, true},
      {"id", [](CommonRule& r) { r.id = 11; }, true},
      {"confidence", [](CommonRule& r) { r.confidence = 90; }, true},
      {"message", [](CommonRule& r) { r.message = "HMI"; }, true},
      {"api range",
       [](CommonRule& r) {
         r.api_from = 5;
         r.api_to = 7;
       },
       true},
      {"areas", [](CommonRule& r) { r.areas = {ProductArea::kBrask}; }, true},
      {"mask",
       [](CommonRule& r) {
         // The list is emptied first because inserting an equal attribute is refused and keeps the
         // old mask; without this the case would change nothing.
         r.attributes = {};
         r.attributes.Insert(Attribute(Pattern("fw=(\\S+)"), 0));
       },
       true},
      {"version", [](CommonRule& r) { r.version = "3.0"; }, false},
      {"host vendor", [](CommonRule& r) { r.host.vendor.reset(); }, false},
      {"host router", [](CommonRule& r) { r.host.router = RouterFlag::kNotRouter; }, false},
      {"source ports", [](CommonRule& r) { r.src_ports.insert(503); }, false},
      {"destination ports", [](CommonRule& r) { r.dst_ports.insert(502); }, false},
      {"attribute", [](CommonRule& r) { r.attributes.Insert(Attribute(Description(5))); }, false},
      {"pattern text",
       [](CommonRule& r) {
         // Emptying the list keeps the count at one, so the difference comes from the upper-case
         // text and not from a second attribute.
         r.attributes = {};
         r.attributes.Insert(Attribute(Pattern("FW=(\\S+)")));
       },
       false},
  };
  const CommonRule base = ContentRule();
  for (const Case& c : cases) {
    CommonRule changed = ContentRule();
    c.apply(changed);
    EXPECT_EQ(IsSameRuleContent(base, changed), c.sameContent) << c.change;
    // The sign has to flip exactly when the arguments are swapped, and the less-than helper must
    // agree with it in both directions; otherwise sorting and duplicate detection by content could
    // disagree.
    const int forward = CompareRuleContent(base, changed);
    EXPECT_EQ(forward == 0, c.sameContent) << c.change;
    EXPECT_EQ(CompareRuleContent(changed, base), -forward) << c.change;
    EXPECT_EQ(IsRuleContentLess(base, changed), forward < 0) << c.change;
    EXPECT_EQ(IsRuleContentLess(changed, base), forward > 0) << c.change;
  }
}

TEST(RuleContentTest, TheFirstDifferingFieldDecides) {
  struct Case {
    const char* what;
    std::function<void(CommonRule&)> changeA;
    std::function<void(CommonRule&)> changeB;
    int expected;
  };
  // Most cases change both rules so that two fields pull in opposite directions, and the sign
  // shows which was compared first. With source port 80 in a and destination port 1 in b,
  // comparing sources first gives 1, because a's set is not empty and b's is; comparing
  // destinations first would give -1. Together the cases fix the order host, source ports,
  // destination ports, attributes, version.
  const std::vector<Case> cases{
      {"host before version", [](CommonRule& r) { r.host.key = HostKey::kSrcMac; },
       [](CommonRule& r) { r.version = "9"; }, 1},
      {"absent host type first", [](CommonRule&) {}, [](CommonRule& r) { r.host.type = 0; }, -1},
      {"source before destination ports", [](CommonRule& r) { r.src_ports = {80}; },
       [](CommonRule& r) { r.dst_ports = {1}; }, 1},
      {"destination ports before attributes", [](CommonRule& r) { r.dst_ports = {1}; },
       [](CommonRule& r) { r.attributes.Insert(Attribute(Description(1))); }, 1},
      {"attributes before version",
       [](CommonRule& r) { r.attributes.Insert(Attribute(Description(1))); },
       [](CommonRule& r) { r.version = "9"; }, 1},
      {"port prefix first", [](CommonRule& r) { r.src_ports = {80}; },
       [](CommonRule& r) {
         r.src_ports = {80, 443};
       },
       -1},
      {"port values",
       [](CommonRule& r) {
         // The first ports decide, 80 against 443, so the longer set is the smaller one here.
         r.src_ports = {80, 8080};
       },
       [](CommonRule& r) { r.src_ports = {443}; }, -1},
      {"attribute prefix first",
       [](CommonRule& r) { r.attributes.Insert(Attribute(Description(1))); },
       [](CommonRule& r) {
         r.attributes.Insert(Attribute(Description(1)));
         r.attributes.Insert(Attribute(Description(2)));
       },
       -1},
      {"version prefix first", [](CommonRule& r) { r.version = "2.8"; },
       [](CommonRule& r) { r.version = "2.8.1"; }, -1},
  };
  for (const Case& c : cases) {
    // Both start as empty rules, so they differ in nothing but the changes of the case.
    CommonRule a(nullptr);
    CommonRule b(nullptr);
    c.changeA(a);
    c.changeB(b);
    EXPECT_EQ(CompareRuleContent(a, b), c.expected) << c.what;
    EXPECT_EQ(CompareRuleContent(b, a), -c.expected) << c.what;
  }
}

}  // namespace
}  // namespace asset_discovery

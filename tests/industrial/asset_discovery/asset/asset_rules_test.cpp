/*
 * Checks how YAML text becomes an AssetRule, how the single-key parsers behave on their own, and
 * how a finished rule is modified and compared with another. The fixtures hold an AssetRuleReader
 * that turns a flow map into a rule or, for refused text, into the error message. The direct
 * parser tests instead pass in a prefilter list, flag word or protocol set that successive calls
 * add to. GoogleTest builds a new fixture for every test and every table row, so reader state does
 * not leak between them. Messages are compared character by character, so a change of wording or
 * spacing in the parser has to be mirrored here.
 */
#include "asset/asset_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "asset_rule_fixture.h"
#include "common/asset_exception.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plain copy of a prefilter entry for use in matchers. Its equality includes the description, so a
// test can tell which of two duplicate entries survived.
struct Prefilter {
  uint32_t flags;
  std::string pattern;
  std::optional<std::string> description;
  bool operator==(const Prefilter&) const = default;
};

void PrintTo(const Prefilter& entry, std::ostream* out) {
  *out << "{" << entry.flags << ", \"" << entry.pattern << "\", "
       << entry.description.value_or("<none>") << "}";
}

// Keeps the iteration order of the list, because the tests check the sort order as well as the
// content.
std::vector<Prefilter> Entries(const PrefilterList& list) {
  std::vector<Prefilter> entries;
  for (const PrefilterEntry& entry : list) {
    entries.push_back({entry.flags, entry.pattern, entry.description});
  }
  return entries;
}

// Cuts the stored header to its stated length, so a three-byte header compares as three bytes and
// its unused fourth byte is ignored. The length must not exceed four, or the end iterator would
// pass the array.
std::vector<uint8_t> HeaderBytes(const LlcHeader& header) {
  std::array<uint8_t, 4> bytes{};
  // Copies four bytes whatever the length is, so llcBytes must be at least that large. Copying the
  // memory also checks byte order: 0xAAAA03 has to be stored as AA, AA, 03, not as a reversed
  // integer.
  std::memcpy(bytes.data(), &header.llcBytes, bytes.size());
  return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header.llcLength)};
}

class AssetRuleReadTest : public ::testing::Test {
 protected:
  test::AssetRuleReader reader_;
};

TEST_F(AssetRuleReadTest, ReadsCommonAndAssetKeysIntoOneRecord) {
  // The input is deliberately out of order and repetitive: udp comes before tcp, tcp comes twice,
  // and pattern b comes twice with different descriptions. The result therefore shows sorting and
  // removal of duplicates, not just copying.
  const AssetRule rule = reader_.Read(
      "{id: 9, confidence: 80, message: Modbus, version: '3.0', ports: {src: [[502]]}, "
      "asset: {type: software, key: AssetKey_Model, description: M340}, "
      "protocols: [udp, tcp, tcp], "
      "prefilter: {pattern: b, description: first}, prefilter: {pattern: a, flags: i}, "
      "prefilter: {pattern: b, description: second}, ethertype: 0x0800, iptype: 17}");

  // The rule and its common part each hold a tracer pointer, and both must point to the reader's
  // tracer, which has to outlive the rule.
  EXPECT_EQ(rule.tracer, &reader_.tracer());
  EXPECT_EQ(rule.common.tracer, &reader_.tracer());
  EXPECT_EQ(rule.common.id, 9u);
  EXPECT_EQ(rule.common.confidence, 80u);
  EXPECT_EQ(rule.common.version, "3.0");
  EXPECT_THAT(rule.common.src_ports, ElementsAre(502));
  EXPECT_EQ(rule.common.attributes.size(), 1u);
  // The set iterates in layer order, so the input udp, tcp, tcp comes out as tcp, udp.
  EXPECT_THAT(rule.protocols, ElementsAre(ProtocolLayer::kTcp, ProtocolLayer::kUdp));
  // Flags order first; the repeated pattern keeps its first description.
  EXPECT_THAT(Entries(rule.prefilters),
              ElementsAre(Prefilter{HS_FLAG_SINGLEMATCH, "b", "first"},
                          Prefilter{HS_FLAG_SINGLEMATCH | HS_FLAG_CASELESS, "a", std::nullopt}));
  EXPECT_EQ(rule.etherType, 0x0800);
  EXPECT_EQ(rule.ipType, 17);
  // A key that was not given stays nullopt, so it can be told apart from a value of zero.
  EXPECT_EQ(rule.llcHeader, std::nullopt);
}

TEST_F(AssetRuleReadTest, RepeatedKeysAddProtocolsAndKeepTheLastCondition) {
  // List-like keys accumulate while single values are overwritten: tcp and udp are both kept, but
  // ethertype ends as 0x86DD and iptype as 17. The compatibility of the two is judged on these
  // final values.
  const AssetRule rule = reader_.Rule(
      1,
      "protocols: [tcp], protocols: [udp], prefilter: {pattern: abc}, ethertype: 0x0800, "
      "ethertype: 0x86DD, iptype: 6, iptype: 17");

  EXPECT_THAT(rule.protocols, ElementsAre(ProtocolLayer::kTcp, ProtocolLayer::kUdp));
  EXPECT_EQ(rule.etherType, 0x86DD);
  EXPECT_EQ(rule.ipType, 17);
}

TEST_F(AssetRuleReadTest, PortOnlyRuleHasNoPrefilters) {
  // Ports alone are enough for a udp rule. The llc protocol is stricter and needs a prefilter even
  // when ports are given, as the message table shows.
  const AssetRule rule = reader_.Rule(1, "protocols: [udp], ports: {dst: [[161]]}");

  EXPECT_THAT(rule.prefilters, IsEmpty());
  EXPECT_THAT(rule.common.dst_ports, ElementsAre(161));
}

// Entries are added out of order to fix the sort key: flags as a number first, then the pattern by
// byte value. Without a flags key an entry gets 8 (HS_FLAG_SINGLEMATCH), and the letter i raises
// that to 9, so the caseless "a" comes last. Capital "B" (0x42) sorts before "a" (0x61).
TEST(AssetRulePrefilterTest, EntriesSortByFlagsThenPatternBytes) {
  PrefilterList list;
  AssetRules::ParsePrefilter(1, {{"pattern", "ab"}}, list);
  AssetRules::ParsePrefilter(1, {{"pattern", "a"}, {"flags", "i"}}, list);
  AssetRules::ParsePrefilter(1, {{"pattern", "a"}}, list);
  AssetRules::ParsePrefilter(1, {{"pattern", "B"}}, list);
  // Same flags and pattern as the third entry, so it is dropped. The description is not part of
  // the key, and the stored entry stays without one.
  AssetRules::ParsePrefilter(1, {{"pattern", "a"}, {"description", "again"}}, list);

  EXPECT_THAT(Entries(list),
              ElementsAre(Prefilter{8, "B", std::nullopt}, Prefilter{8, "a", std::nullopt},
                          Prefilter{8, "ab", std::nullopt}, Prefilter{9, "a", std::nullopt}));
}

// One call of ParsePatternFlags: start is the value of the output word before the call, and
// expected is its value afterwards.
struct FlagCase {
  std::string text;
  uint32_t base;
  uint32_t start;
  uint32_t expected;
};

// The result is start, base and the bits of the letters, combined with bitwise OR. For "ims" that
// is 8 | 1 | 4 | 2 = 0x0F, and for "V" with a caseless base it is 0x10 | 0x01 = 0x11. A carriage
// return adds nothing, empty text still applies the base, and a repeated letter such as "ii" sets
// its bit once.
TEST(AssetRulePatternFlagsTest, LettersOrTheirBitsIntoTheBaseAndStart) {
  const std::vector<FlagCase> cases{
      {"ims", 0, HS_FLAG_SINGLEMATCH, 0x0F}, {"8W", 0, HS_FLAG_SINGLEMATCH, 0x68},
      {"i\r", 0, HS_FLAG_SINGLEMATCH, 0x09}, {"H", 0, 0, HS_FLAG_SINGLEMATCH},
      {"V", HS_FLAG_CASELESS, 0, 0x11},      {"", HS_FLAG_UCP, HS_FLAG_DOTALL, 0x42},
      {"ii", 0, 0, HS_FLAG_CASELESS},
  };
  for (const FlagCase& flagCase : cases) {
    uint32_t flags = flagCase.start;
    AssetRules::ParsePatternFlags(flagCase.text, flagCase.base, flags);
    EXPECT_EQ(flags, flagCase.expected) << "flags \"" << flagCase.text << "\"";
  }
}

TEST(AssetRulePatternFlagsTest, OtherCharactersAreRefusedByName) {
  uint32_t flags = 0;
  try {
    // The valid "i" comes first, so the message must name the character that was refused and not
    // the first one or the whole text.
    AssetRules::ParsePatternFlags("ix", 0, flags);
    // Reached only if nothing was thrown; without it the test would pass when the flag is
    // accepted.
    FAIL() << "no exception";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(), "Invalid asset rule format. Unsupported flag \"x\"");
  }
}

TEST(AssetRuleProtocolsTest, NamesAddTheirLayersOnce) {
  // The set starts with kLlc to show that parsing adds to what is there instead of replacing it,
  // which is what lets a rule repeat its protocols key.
  ProtocolLayerSet protocols{ProtocolLayer::kLlc};
  AssetRules::ParseProtocols(3, {"tcp", "eth", "tcp"}, protocols);
  EXPECT_THAT(protocols,
              ElementsAre(ProtocolLayer::kEth, ProtocolLayer::kTcp, ProtocolLayer::kLlc));
}

struct LlcCase {
  std::string value;
  std::vector<uint8_t> bytes;  // empty: refused
};

TEST_F(AssetRuleReadTest, LlcHeaderIsThreeOrFourHexBytesAfterLowerCaseX) {
  const std::string refused =
      "Invalid rule format. Asset rule LLC header param syntax error, only 3 or 4 bytes allowed "
      "by hexfor rule id \"7\"";
  // Refusals cover an all-zero value, a capital X, two bytes, five bytes, a missing 0x prefix, a
  // binary prefix and a digit that is not hexadecimal. 0x000001 is accepted, so leading zero bytes
  // are fine and count towards the length: it yields 00 00 01.
  const std::vector<LlcCase> cases{
      {"0xAAAA03", {0xAA, 0xAA, 0x03}},
      {"0xaaAA0300", {0xAA, 0xAA, 0x03, 0x00}},
      {"0x000001", {0x00, 0x00, 0x01}},
      {"0x000000", {}},
      {"0XAAAA03", {}},
      {"0xAAAA", {}},
      {"0xAAAA030000", {}},
      {"12345678", {}},
      {"0b101010", {}},
      {"'0xAAAA0G'", {}},
  };
  for (const LlcCase& llcCase : cases) {
    SCOPED_TRACE(llcCase.value);
    // The rule names llc and has a prefilter because a header without llc, or llc without a
    // prefilter, is refused with another message. This leaves the header value as the one thing
    // that can fail.
    const std::string text =
        test::AssetRuleStart(7) +
        "protocols: [llc], prefilter: {pattern: abc}, llcheader: " + llcCase.value + "}";
    if (llcCase.bytes.empty()) {
      EXPECT_EQ(reader_.Failure(text), refused);
      continue;
    }
    const AssetRule rule = reader_.Read(text);
    // Must be an ASSERT, since the lines below dereference the optional.
    ASSERT_TRUE(rule.llcHeader.has_value());
    EXPECT_EQ(rule.llcHeader->llcLength, llcCase.bytes.size());
    EXPECT_EQ(HeaderBytes(*rule.llcHeader), llcCase.bytes);
  }
}

// One row of the message table. The name becomes part of the test name, so it has to be unique and
// limited to letters and digits.
struct MessageCase {
  std::string name;
  std::string yaml;
  std::string expected;  // "read" when the rule reads
};

void PrintTo(const MessageCase& messageCase, std::ostream* out) {
  *out << messageCase.yaml;
}

class AssetRuleMessageTest : public ::testing::TestWithParam<MessageCase> {
 protected:
  test::AssetRuleReader reader_;
};

TEST_P(AssetRuleMessageTest, ReportsTheFirstFault) {
  // Failure gives "read" for text that makes a valid rule, so accepted and refused inputs share
  // one table and one comparison.
  EXPECT_EQ(reader_.Failure(GetParam().yaml), GetParam().expected);
}

// Completes the map that AssetRuleStart leaves open after a comma. The keys come after id, so
// errors in them can report rule 7.
std::string Rule7(const std::string& keys) {
  return test::AssetRuleStart(7) + keys + "}";
}

// The order of the checks matters in these rows. Errors in a key's value are raised while keys are
// read, before checks for missing keys: "ethertype: 0" reports its syntax although protocols are
// missing too. A misspelled key ahead of id reports rule 0, because the id is not known yet. For
// llc the prefilter check wins over the general one for ports or prefilter. An ethertype of 0x88CC
// is refused together with iptype 6 but accepted alone.
INSTANTIATE_TEST_SUITE_P(
    Messages, AssetRuleMessageTest,
    ::testing::Values(
        MessageCase{"MisspelledKeyBeforeId", "{protocol: [tcp], id: 7, confidence: 50, message: m}",
                    "Invalid rule format. Bad asset rule parameter name protocol\" for rule id "
                    "\"0\""},
        MessageCase{"FingerprintKey", Rule7("ttl: [[64]], protocols: [tcp]"),
                    "Invalid rule format. Unknown asset rule param id \"66\" for rule id \"7\""},
        MessageCase{"VendorKey", Rule7("vendor_mac_list: [a]"),
                    "Invalid rule format. Unknown asset rule param id \"97\" for rule id \"7\""},
        MessageCase{"CommonErrorPassesThrough", "{id: 7, confidence: 0}",
                    "Invalid rule format. Invalid rule confidence value \"0\" for rule id \"7\""},
        MessageCase{"PrefilterScalar", Rule7("prefilter: abc"),
                    "Invalid rule format. Asset rule prefilter param syntax error for rule id "
                    "\"7\""},
        MessageCase{"PrefilterEmptyFlags", Rule7("prefilter: {pattern: abc, flags: ''}"),
                    "Invalid asset rule format. Asset prefilter value not specified for "
                    "\"flags\" for rule id \"7\""},
        MessageCase{"PrefilterNullPattern", Rule7("prefilter: {pattern: null}"),
                    "Invalid asset rule format. Asset prefilter value not specified for "
                    "\"pattern\" for rule id \"7\""},
        MessageCase{"PrefilterBadName", Rule7("prefilter: {pattern: abc, flag: i}"),
                    "Invalid asset rule format. Bad asset prefilter parameter name \"flag\" for "
                    "rule id \"7\""},
        MessageCase{"PrefilterWithoutPattern", Rule7("prefilter: {description: d}"),
                    "Invalid asset rule format. Asset prefilter pattern not specified for rule "
                    "id \"7\""},
        MessageCase{"PrefilterBadFlag", Rule7("prefilter: {pattern: abc, flags: ix}"),
                    "Invalid asset rule format. Unsupported flag \"x\""},
        MessageCase{"ProtocolsEmpty", Rule7("protocols: []"),
                    "Invalid rule format. Asset rule protocols param syntax error for rule id "
                    "\"7\""},
        MessageCase{"ProtocolsScalar", Rule7("protocols: tcp"),
                    "Invalid rule format. Asset rule protocols param syntax error for rule id "
                    "\"7\""},
        MessageCase{"ProtocolIp", Rule7("protocols: [tcp, ip]"),
                    "Invalid rule format. Bad protocol \"ip\" for rule id \"7\""},
        MessageCase{"EtherTypeZero", Rule7("ethertype: 0"),
                    "Invalid rule format. Asset rule ethertype param syntax error for rule id "
                    "\"7\""},
        MessageCase{"EtherTypeText", Rule7("ethertype: ipv4"),
                    "Invalid rule format. Asset rule ethertype param syntax error for rule id "
                    "\"7\""},
        MessageCase{"IpTypeZero", Rule7("iptype: 0"),
                    "Invalid rule format. Asset rule iptype param syntax error for rule id "
                    "\"7\""},
        // The common checks come before the asset rule's own.
        MessageCase{"MissingAsset", "{id: 7, confidence: 50, message: m}",
                    "Invalid rule format. Missing asset parameters for rule id \"7\""},
        MessageCase{"MissingProtocols", Rule7("prefilter: {pattern: abc}"),
                    "Invalid rule format. Missing protocols for rule id \"7\""},
        MessageCase{"MissingPortsOrPrefilter", Rule7("protocols: [tcp]"),
                    "Invalid rule file format. Missing ports or prefilter for rule id \"7\""},
        MessageCase{"LlcWithPortsWithoutPrefilter", Rule7("protocols: [llc], ports: {src: [[80]]}"),
                    "Invalid rule file format. Missing prefilter for llc protocolfor rule id "
                    "\"7\""},
        MessageCase{"LlcWithoutPrefilter", Rule7("protocols: [tcp, llc]"),
                    "Invalid rule file format. Missing prefilter for llc protocolfor rule id "
                    "\"7\""},
        MessageCase{"EtherTypeIncompatibleWithIpType",
                    Rule7("protocols: [tcp], prefilter: {pattern: a}, ethertype: 0x88CC, "
                          "iptype: 6"),
                    "Invalid rule file format. EtherType and IpType are both set and "
                    "incompatible for rule id \"7\""},
        MessageCase{"LlcHeaderWithoutLlc",
                    Rule7("protocols: [tcp], prefilter: {pattern: a}, llcheader: 0xAAAA03"),
                    "Invalid rule format. Missing protocol llc for rule id \"7\", when using "
                    "llcheader filter"},
        MessageCase{"Ipv4WithUdp",
                    Rule7("protocols: [udp], prefilter: {pattern: a}, ethertype: 0x0800, "
                          "iptype: 17"),
                    "read"},
        MessageCase{"Ipv6WithTcp",
                    Rule7("protocols: [tcp], prefilter: {pattern: a}, ethertype: 0x86DD, "
                          "iptype: 6"),
                    "read"},
        MessageCase{"EtherTypeAloneIsFree",
                    Rule7("protocols: [eth], prefilter: {pattern: a}, ethertype: 0x88CC"), "read"}),
    [](const auto& info) { return info.param.name; });

// Uses a rule with two plain descriptions and one pattern, so a replacement can be followed
// attribute by attribute and the pattern can be seen to stay as it is.
class ReplaceProtocolStackIdsTest : public ::testing::Test {
 protected:
  // Attributes in list order: Proto A (modbus), Proto B (s7comm), Proto C (a pattern).
  AssetRule ProtocolRule() {
    return reader_.Read(
        "{id: 5, confidence: 50, message: m, "
        "asset: {type: software, key: Proto A, description: modbus}, "
        "asset: {type: software, key: Proto B, description: s7comm}, "
        "asset: {type: software, key: Proto C, pattern: 'v(\\d+)'}, "
        "protocols: [tcp], prefilter: {pattern: abc}}");
  }

  // Looks up the localization id of a text. The text must already be in the index, as the result
  // is dereferenced without a check, so call this after ProtocolRule has read the rule.
  uint32_t IdOf(std::string_view text) { return reader_.index().FindKey(text)->id; }

  test::AssetRuleReader reader_;
};

// Reading stores a description as an unsigned localization id. The replacement looks the
// description's text up in the table and stores the signed number found there, so "modbus" becomes
// int32_t 502. Keys and attribute order stay unchanged, and the pattern attribute needs no table
// entry.
TEST_F(ReplaceProtocolStackIdsTest, EveryDescriptionBecomesItsProtocolIdInPlace) {
  AssetRule rule = ProtocolRule();
  const uint32_t protoA = IdOf("Proto A");

  EXPECT_TRUE(AssetRules::ReplaceProtocolStackIds(rule, {{"modbus", 502}, {"s7comm", -102}},
                                                  reader_.index()));

  const AssetAttributeList& attributes = rule.common.attributes;
  ASSERT_EQ(attributes.size(), 3u);
  EXPECT_EQ(attributes[0].key, protoA);
  // The explicit int32_t selects the variant alternative. A uint32_t 502 would be a localization
  // id and would not compare equal.
  EXPECT_EQ(attributes[0].value, AttributeValue(int32_t{502}));
  EXPECT_EQ(attributes[1].value, AttributeValue(int32_t{-102}));
  EXPECT_TRUE(std::holds_alternative<AttributePattern>(attributes[2].value));
}

// The table has "s7" but the rule says "s7comm", so a partial name is no match. The call returns
// false instead of throwing.
TEST_F(ReplaceProtocolStackIdsTest, MissingKeyStopsAtThatAttribute) {
  AssetRule rule = ProtocolRule();
  const uint32_t s7comm = IdOf("s7comm");

  EXPECT_FALSE(
      AssetRules::ReplaceProtocolStackIds(rule, {{"modbus", 502}, {"s7", 7}}, reader_.index()));

  // The first attribute is already replaced when the second one fails. A false result therefore
  // leaves the rule half converted, with a protocol id in one place and a localization id in the
  // other.
  EXPECT_EQ(rule.common.attributes[0].value, AttributeValue(int32_t{502}));
  EXPECT_EQ(rule.common.attributes[1].value, AttributeValue(s7comm));
}

// An empty table throws, unlike a table that merely lacks an entry, which makes the call return
// false.
TEST_F(ReplaceProtocolStackIdsTest, EmptyTableIsRefused) {
  AssetRule rule = ProtocolRule();
  try {
    AssetRules::ReplaceProtocolStackIds(rule, {}, reader_.index());
    FAIL() << "no exception";
  } catch (const AssetException& error) {
    EXPECT_STREQ(error.what(),
                 "Unable to find and replace protocol stack id for rule id \"5\". Protocol Stack "
                 "ID Table is empty");
  }
}

// What each case changes in, or adds to, the keys of one base rule.
struct ContentCase {
  std::string name;
  std::vector<std::pair<std::string, std::string>> changes;
  bool same;
};

// Builds the YAML of the base rule with the changes applied. A known key has its value replaced in
// place, so {"protocols", "[tcp]"} leaves one protocols key. An unknown key such as api_from is
// appended. A leading "+" forces a second occurrence, so "+prefilter" gives a rule with two
// prefilter keys.
std::string ContentRule(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::pair<std::string, std::string>> keys{
      {"id", "1"},
      {"confidence", "50"},
      {"message", "m"},
      {"version", "'3.0'"},
      {"ports", "{src: [[502]]}"},
      {"host", "{key: src_ip, role: server}"},
      {"asset", "{type: software, key: Model, pattern: 'v(.*)', post_processor: convert_to_hex}"},
      {"protocols", "[tcp, udp]"},
      {"prefilter", "{pattern: abc, flags: i, description: one}"},
  };
  for (const auto& [key, value] : changes) {
    auto place = std::find_if(keys.begin(), keys.end(),
                              [&key](const auto& entry) { return entry.first == key; });
    if (place != keys.end() && !key.starts_with("+")) {
      place->second = value;
    } else {
      // The "+" is a marker for this helper and must not reach the YAML, where it would be part of
      // the key name.
      keys.emplace_back(key.starts_with("+") ? key.substr(1) : key, value);
    }
  }
  std::string text = "{";
  for (const auto& [key, value] : keys) {
    text += key + ": " + value + ", ";
  }
  // The last entry leaves a trailing comma before the brace, which YAML allows in a flow map.
  return text + "}";
}

void PrintTo(const ContentCase& contentCase, std::ostream* out) {
  *out << contentCase.name;
}

class AssetRuleContentTest : public ::testing::TestWithParam<ContentCase> {
 protected:
  test::AssetRuleReader reader_;
};

// The hash has to agree wherever the rules count as the same.
TEST_P(AssetRuleContentTest, ComparesContentOnlyAndHashesAlike) {
  const AssetRule base = reader_.Read(ContentRule({}));
  const AssetRule other = reader_.Read(ContentRule(GetParam().changes));

  // Compared in both directions, so a comparison that only checks whether one rule's entries are
  // contained in the other's would fail on the rows with an extra or missing entry.
  EXPECT_EQ(IsSameAssetRuleContent(base, other), GetParam().same);
  EXPECT_EQ(IsSameAssetRuleContent(other, base), GetParam().same);
  // Different rules may share a hash by chance, so nothing is claimed about the hashes in that
  // case.
  if (GetParam().same) {
    EXPECT_EQ(HashAssetRuleContent(base), HashAssetRuleContent(other));
  }
}

// Identity, presentation and applicability do not count as content: id, confidence, message, API
// range, area, visibility, ethertype, iptype and prefilter descriptions. Version, ports with their
// side, host, attributes with their post processor, protocols, and prefilter patterns with their
// flags do. RepeatedPrefilter counts as the same because the list drops an entry with equal flags
// and pattern. A new rule field needs a row here and the same treatment in both the comparison and
// the hash.
INSTANTIATE_TEST_SUITE_P(
    Variants, AssetRuleContentTest,
    ::testing::Values(
        ContentCase{"Unchanged", {}, true},
        ContentCase{"OtherIdConfidenceMessage",
                    {{"id", "2"}, {"confidence", "90"}, {"message", "other"}},
                    true},
        ContentCase{"OtherApiRangeAndArea",
                    {{"api_from", "3"}, {"api_to", "7"}, {"area", "[plexa]"}},
                    true},
        ContentCase{"OtherConditions", {{"ethertype", "0x0800"}, {"iptype", "6"}}, true},
        ContentCase{"OtherPrefilterDescription",
                    {{"prefilter", "{pattern: abc, flags: i, description: two}"}},
                    true},
        ContentCase{"OtherAttributeMask",
                    {{"asset",
                      "{type: software, key: Model, pattern: 'v(.*)', post_processor: "
                      "convert_to_hex, user_visible: false}"},
                     {"api_from", "6"}},
                    true},
        ContentCase{"RepeatedPrefilter", {{"+prefilter", "{pattern: abc, flags: i}"}}, true},
        ContentCase{"FewerProtocols", {{"protocols", "[tcp]"}}, false},
        ContentCase{"OtherPrefilterFlags", {{"prefilter", "{pattern: abc}"}}, false},
        ContentCase{"OtherPattern", {{"prefilter", "{pattern: abd, flags: i}"}}, false},
        ContentCase{"ExtraPrefilter", {{"+prefilter", "{pattern: xyz}"}}, false},
        ContentCase{"OtherHost", {{"host", "{key: dst_ip, role: server}"}}, false},
        ContentCase{"PortsOnTheOtherSide", {{"ports", "{dst: [[502]]}"}}, false},
        ContentCase{"OtherPort", {{"ports", "{src: [[503]]}"}}, false},
        ContentCase{"OtherPostProcessor",
                    {{"asset",
                      "{type: software, key: Model, pattern: 'v(.*)', post_processor: "
                      "convert_to_printable}"}},
                    false},
        ContentCase{"DescriptionInsteadOfPattern",
                    {{"asset", "{type: software, key: Model, description: v}"}},
                    false},
        ContentCase{
            "ExtraAttribute", {{"+asset", "{type: hardware, key: Vendor, description: v}"}}, false},
        ContentCase{"OtherVersion", {{"version", "'3.1'"}}, false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace asset_discovery

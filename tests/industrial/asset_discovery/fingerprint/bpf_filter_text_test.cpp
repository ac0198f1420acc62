/*
 * Pins the exact filter text that each builder function returns and the exact message with which
 * it refuses a bad rule; no frame is matched here. The tests are tables whose rows go through
 * Outcome, which turns a returned text or a refusal, written as "throws: " and its message, into
 * one string to compare. Errors of other classes, such as those of number conversion, are checked
 * apart with EXPECT_THROW. Offsets count from the start of the TCP header, so the first option
 * lies at tcp[20].
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "filter_test_util.h"
#include "fingerprint/bpf_filter_builder.h"
#include "rules/keyword_tables.h"
#include "rules/rule_vocabulary.h"

namespace asset_discovery::test {
namespace {

using FingerprintRules::CompileQuirks;
using FingerprintRules::CompileTcpOptions;
using FingerprintRules::CompileTtl;
using FingerprintRules::CompileWinSize;
using FingerprintRules::ExpandBpfMacros;
using FingerprintRules::FindTcpOptionValue;
using FingerprintRules::JoinFilters;
using FingerprintRules::ParseTcpOption;
using FingerprintRules::ValidateBpf;

// Shows up as "42" in the expected messages, so a new value has to be changed there as well.
constexpr uint32_t kId = 42;

// Each inner list of ttl is one entry of the rule: a range if it holds exactly two numbers, single
// values otherwise.
struct TtlCase {
  YamlIntMatrix ttl;
  std::string expected;
};

TEST(CompileTtlTest, BuildsEqualityAndRangeTestsOrRefuses) {
  // Three equal numbers are three values and are kept as they are, while two equal numbers are a
  // range whose lower end is not below its upper one, and are refused. Limits are 0 and 255, the
  // span of the one-byte field ip[8]. Empty inner lists add nothing, and a list of nothing else
  // gives an empty text.
  const std::vector<TtlCase> cases = {
      {{}, ""},
      {{{}}, ""},
      {{{64}, {120, 128}}, "(ip[8] == 64) or ((ip[8] >= 120) and (ip[8] <= 128))"},
      {{{0, 255}}, "((ip[8] >= 0) and (ip[8] <= 255))"},
      {{{64, 64, 64}}, "(ip[8] == 64) or (ip[8] == 64) or (ip[8] == 64)"},
      {{{}, {32}, {0}, {255}}, "(ip[8] == 32) or (ip[8] == 0) or (ip[8] == 255)"},
      {{{120, 128}, {64}}, "((ip[8] >= 120) and (ip[8] <= 128)) or (ip[8] == 64)"},
      {{{64, 64}},
       "throws: Invalid fingerprint rule format. Bad ttl range \"[64, 64]\" for rule id \"42\""},
      {{{200, 100}},
       "throws: Invalid fingerprint rule format. Bad ttl range \"[200, 100]\" for rule id \"42\""},
      {{{-1, 10}},
       "throws: Invalid fingerprint rule format. Bad ttl range \"[-1, 10]\" for rule id \"42\""},
      {{{10, 256}},
       "throws: Invalid fingerprint rule format. Bad ttl range \"[10, 256]\" for rule id \"42\""},
      {{{300}},
       "throws: Invalid fingerprint rule format. Bad ttl value \"300\" for rule id \"42\""},
      {{{-1}}, "throws: Invalid fingerprint rule format. Bad ttl value \"-1\" for rule id \"42\""},
      {{{64}, {1, 2, 256}},
       "throws: Invalid fingerprint rule format. Bad ttl value \"256\" for rule id \"42\""},
  };
  // The lambda delays the call until Outcome runs it, so an exception becomes the row's result and
  // does not end the loop.
  for (const auto& [ttl, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Outcome([&] { return CompileTtl(kId, ttl); }), expected);
  }
}

// Serves both tables below. In the table of refusals, expected holds only the part of the message
// behind the common prefix.
struct WinSizeCase {
  YamlTextMatrix sizes;
  YamlTextList options;
  YamlIntList mtu;
  std::string expected;
};

TEST(CompileWinSizeTest, BuildsValuesRangesAndExpressions) {
  // An MSS product stays in the filter, since the MSS is known only from the segment: with two
  // nops before it, the value lies at 20 + 2 + 2 = 24. An MTU product is computed here, one test
  // for each MTU: 500 * 3 = 1500 and 1000 * 3 = 3000. Three entries are single values even when
  // they rise like a range.
  const std::vector<WinSizeCase> cases = {
      {{}, {}, {}, ""},
      {{{"8192"}, {"1000", "2000"}, {"mss*4"}},
       {"mss"},
       {},
       "(tcp[14:2] == 8192) or ((tcp[14:2] >= 1000) and (tcp[14:2] <= 2000)) or "
       "(tcp[14:2] == tcp[22:2] * 4)"},
      {{{"08192"}}, {}, {}, "(tcp[14:2] == 8192)"},
      {{{"0", "65535"}}, {}, {}, "((tcp[14:2] >= 0) and (tcp[14:2] <= 65535))"},
      {{{"1", "2", "65535"}},
       {},
       {},
       "(tcp[14:2] == 1) or (tcp[14:2] == 2) or (tcp[14:2] == 65535)"},
      {{{"%8"}}, {}, {}, "(tcp[14:2] % 8 == 0)"},
      // Numbers are decimal: the filter language would read a leading zero as octal.
      {{{"% 08"}}, {}, {}, "(tcp[14:2] % 8 == 0)"},
      // The location follows the options before "mss".
      {{{"mss*04"}}, {"nop", "nop", "mss"}, {}, "(tcp[14:2] == tcp[24:2] * 4)"},
      {{{"mss*000"}}, {"mss"}, {}, "(tcp[14:2] == tcp[22:2] * 0)"},
      {{{"mtu*03"}}, {}, {500}, "((tcp[14:2] == 1500))"},
      {{{"mss * 2"}}, {"nop", "mss=1460"}, {}, "(tcp[14:2] == tcp[23:2] * 2)"},
      {{{"mtu*3"}}, {}, {500, 1000}, "((tcp[14:2] == 1500) or (tcp[14:2] == 3000))"},
      {{{"mtu*1"}}, {}, {9000}, "((tcp[14:2] == 9000))"},
  };
  for (const auto& [sizes, options, mtu, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Outcome([&] { return CompileWinSize(kId, sizes, options, mtu); }), expected);
  }
}

TEST(CompileWinSizeTest, RefusesBadValuesRangesAndExpressions) {
  const std::string prefix = "throws: Invalid fingerprint rule format. ";
  // Both ends of a range must be plain numbers up to 65535, the first below the second. The
  // message for a range quotes the entries as written, that for a single value the converted
  // number: "065536" appears as 65536. An MTU of 9000 passes in the test above and 9001 fails
  // here, even behind a good one. In the last row 1000 * 50 would fit a window, but 1500 * 50 =
  // 75000 does not, and one bad product refuses the entry.
  const std::vector<WinSizeCase> cases = {
      {{{"1000", "mss*2"}}, {"mss"}, {}, "Bad winsize range \"[1000, mss*2]\" for rule id \"42\""},
      {{{"%4", "2000"}}, {}, {}, "Bad winsize range \"[%4, 2000]\" for rule id \"42\""},
      {{{"10a", "20"}}, {}, {}, "Bad winsize range \"[10a, 20]\" for rule id \"42\""},
      {{{"2000", "1000"}}, {}, {}, "Bad winsize range \"[2000, 1000]\" for rule id \"42\""},
      {{{"1000", "1000"}}, {}, {}, "Bad winsize range \"[1000, 1000]\" for rule id \"42\""},
      {{{"1000", "65536"}}, {}, {}, "Bad winsize range \"[1000, 65536]\" for rule id \"42\""},
      {{{"abc"}}, {}, {}, "Bad win size value \"abc\" for rule id \"42\""},
      {{{"-5"}}, {}, {}, "Bad win size value \"-5\" for rule id \"42\""},
      {{{"065536"}}, {}, {}, "Bad win size value \"65536\" for rule id \"42\""},
      // The number is tested before the form of the expression.
      {{{"*70000"}}, {}, {}, "Bad win size value \"70000\" for rule id \"42\""},
      {{{"mss%8"}}, {"mss"}, {}, "Bad win size expression \"mss%8\" for rule id \"42\""},
      {{{"*8"}}, {}, {}, "Bad win size expression \"*8\" for rule id \"42\""},
      {{{"8192*2"}}, {}, {}, "Bad win size expression \"8192*2\" for rule id \"42\""},
      // Numbers other than decimal ones do not read as expressions.
      {{{"mss*0x10"}}, {"mss"}, {}, "Bad win size expression \"mss*0x10\" for rule id \"42\""},
      {{{"%0x8"}}, {}, {}, "Bad win size expression \"%0x8\" for rule id \"42\""},
      {{{"mtu*1e1"}}, {}, {1500}, "Bad win size expression \"mtu*1e1\" for rule id \"42\""},
      {{{"mss*4"}}, {"nop", "ws"}, {}, "Missing tcp option \"mss\" for rule id \"42\""},
      {{{"mss*4"}}, {"MSS"}, {}, "Bad tcp option \"MSS\" for rule id \"42\""},
      {{{"mtu*2"}}, {}, {}, "Missing mtu for rule id \"42\""},
      {{{"mtu*2"}}, {}, {1500, 9001}, "Bad mtu \"9001\" for rule id \"42\""},
      // The MTU is refused before the product is formed.
      {{{"mtu*2"}}, {}, {40000}, "Bad mtu \"40000\" for rule id \"42\""},
      {{{"mtu*2"}}, {}, {-1}, "Bad mtu \"-1\" for rule id \"42\""},
      {{{"mtu*50"}}, {}, {1000, 1500}, "Bad win size \"75000\" for rule id \"42\""},
  };
  for (const auto& [sizes, options, mtu, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Outcome([&] { return CompileWinSize(kId, sizes, options, mtu); }), prefix + message);
  }
}

// Empty text and numbers too large for the conversion do not get a rule message. They leave as
// standard exceptions, for single values, ranges and expressions alike, so a caller that handles
// only AssetException would miss them.
TEST(CompileWinSizeTest, NumberConversionErrorsReachTheCaller) {
  EXPECT_THROW(CompileWinSize(kId, {{""}}, {}, {}), std::invalid_argument);
  EXPECT_THROW(CompileWinSize(kId, {{"", "10"}}, {}, {}), std::invalid_argument);
  EXPECT_THROW(CompileWinSize(kId, {{"99999999999"}}, {}, {}), std::out_of_range);
  EXPECT_THROW(CompileWinSize(kId, {{"1", "99999999999"}}, {}, {}), std::out_of_range);
  EXPECT_THROW(CompileWinSize(kId, {{"%99999999999"}}, {}, {}), std::out_of_range);
}

// The three fields behind entry are the outputs expected after the call.
struct ParseCase {
  std::string entry;
  std::string name;
  std::string op;
  std::string number;
};

TEST(ParseTcpOptionTest, SplitsWholeEntriesAndLeavesOthersUntouched) {
  // An entry is a name, then an optional operator, then an optional decimal number, with spaces
  // allowed in between but not in front. The split does not judge the name: "MSS" passes here and
  // is refused later by the functions that look it up.
  const std::vector<ParseCase> cases = {
      {"mss=1460", "mss", "=", "1460"},
      {"eol + 3", "eol", "+", "3"},
      {"nop", "nop", "", ""},
      {"ws 7", "ws", "", "7"},
      {"ts%", "ts", "%", ""},
      {"MSS*2", "MSS", "*", "2"},
      // No whole match: the outputs keep what the caller put there.
      {"mss=abc", "?", "?", "?"},
      {"", "?", "?", "?"},
      {"=5", "?", "?", "?"},
      {"mss==1", "?", "?", "?"},
      {" mss", "?", "?", "?"},
      {"mss1460x", "?", "?", "?"},
  };
  for (const auto& [entry, name, op, number] : cases) {
    SCOPED_TRACE(entry);
    // No entry holds a question mark, so it tells an output left alone from one that was set to
    // empty text.
    std::string gotName = "?";
    std::string gotOp = "?";
    std::string gotNumber = "?";
    ParseTcpOption(kId, entry, gotName, gotOp, gotNumber);
    EXPECT_EQ(gotName, name);
    EXPECT_EQ(gotOp, op);
    EXPECT_EQ(gotNumber, number);
  }
}

// An empty expected text means that there is no value to point at, which is a normal result and
// not an error.
struct FindCase {
  std::string name;
  YamlTextList options;
  std::string expected;
};

TEST(FindTcpOptionValueTest, LocatesTheFirstOptionOfTheName) {
  // The offset is 20 plus the sizes of the options before the match plus 2 for its own kind and
  // length bytes: for ws that is 20 + 4 + 2 + 10 + 1 + 2 = 39. The search stops at the first
  // match, so "bogus" behind mss goes unnoticed, while "bogus" before it is an error.
  const std::vector<FindCase> cases = {
      {"mss", {"nop", "mss"}, "tcp[23:2]"},
      {"mss", {"mss=1460", "mss"}, "tcp[22:2]"},
      {"ws", {"mss", "sok", "ts", "nop", "ws"}, "tcp[39:1]"},
      {"mss", {"eol+1", "mss"}, "tcp[22:2]"},  // eol takes no room in the layout
      {"mss", {}, ""},
      {"mss", {"nop", "ws"}, ""},
      {"nop", {"nop"}, ""},  // nop has no value
      {"mss", {"mss", "bogus"}, "tcp[22:2]"},
      {"mss",
       {"bogus", "mss"},
       "throws: Invalid fingerprint rule format. Bad tcp option \"bogus\" for rule id \"42\""},
      {"mss",
       {"mss=abc"},
       "throws: Invalid fingerprint rule format. Bad tcp option \"mss=abc\" for rule id \"42\""},
  };
  for (const auto& [name, options, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Outcome([&] { return FindTcpOptionValue(kId, name, options); }), expected);
  }
}

// As with the window sizes, the table of refusals leaves the common prefix out of expected.
struct OptionsCase {
  YamlTextList options;
  std::string expected;
};

TEST(CompileTcpOptionsTest, LaysOutOptionsAndEolPadding) {
  // The text opens with the data offset, then tests each option's kind byte and, if one is given,
  // its value two bytes further on. In the long row the layout takes 4 + 1 + 3 + 2 + 10 + 2 = 22
  // bytes, and 42 bytes of header round up to 11 words. The zeros behind an eol are tested in
  // steps of four, two and one bytes, so seven of them start at 21, 25 and 27.
  const std::vector<OptionsCase> cases = {
      {{}, "((tcp[12] >> 4) == 5)"},
      {{"mss=1460", "nop", "ws=7", "sok", "ts", "eol+1"},
       "((tcp[12] >> 4) == 11) and (tcp[20] == 2) and (tcp[22:2] == 1460) and (tcp[24] == 1) and "
       "(tcp[25] == 3) and (tcp[27:1] == 7) and (tcp[28] == 4) and (tcp[30] == 8) and "
       "(tcp[40] == 0)and (tcp[41:1] == 0)"},
      {{"eol+3"},
       "((tcp[12] >> 4) == 6) and (tcp[20] == 0)and (tcp[21:2] == 0)and (tcp[23:1] == 0)"},
      {{"eol+7"},
       "((tcp[12] >> 4) == 7) and (tcp[20] == 0)and (tcp[21:4] == 0)and (tcp[25:2] == 0)and "
       "(tcp[27:1] == 0)"},
      {{"eol+0"}, "((tcp[12] >> 4) == 6) and (tcp[20] == 0)"},
      {{"eol + 02"}, "((tcp[12] >> 4) == 6) and (tcp[20] == 0)and (tcp[21:2] == 0)"},
      // The eol tests come last wherever the entry stands.
      {{"eol+1", "mss"},
       "((tcp[12] >> 4) == 7) and (tcp[20] == 2) and (tcp[24] == 0)and (tcp[25:1] == 0)"},
      // A layout that is not a multiple of four takes the whole last word, as TCP pads it.
      {{"nop"}, "((tcp[12] >> 4) == 6) and (tcp[20] == 1)"},
      // nop takes no value; other values are written in decimal, whatever the operator.
      {{"nop=5", "mss*01460"},
       "((tcp[12] >> 4) == 7) and (tcp[20] == 1) and (tcp[21] == 2) and (tcp[23:2] == 1460)"},
      {{"ws=08"}, "((tcp[12] >> 4) == 6) and (tcp[20] == 3) and (tcp[22:1] == 8)"},
      {{"ws=00"}, "((tcp[12] >> 4) == 6) and (tcp[20] == 3) and (tcp[22:1] == 0)"},
      {{"ts=5"}, "((tcp[12] >> 4) == 8) and (tcp[20] == 8) and (tcp[22:8] == 5)"},
      {{"sok=1"}, "((tcp[12] >> 4) == 6) and (tcp[20] == 4) and (tcp[22:1] == 1)"},
  };
  for (const auto& [options, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Outcome([&] { return CompileTcpOptions(kId, options).filter; }), expected);
  }
}

TEST(CompileTcpOptionsTest, PaddingOfTheMaximumCountEndsWithOneByte) {
  const std::string text = CompileTcpOptions(kId, {"eol+255"}).filter;
  // 20 + 255 + 1 = 276 bytes: data offset 69; 63 four-byte, one two-byte and one one-byte test.
  EXPECT_EQ(text.rfind("((tcp[12] >> 4) == 69) and (tcp[20] == 0)and (tcp[21:4] == 0)", 0), 0u);
  // The padding starts at 21. Its 63rd four-byte test begins at 21 + 62 * 4 = 269, and the last
  // byte of the layout is 20 + 276 - 1 - 20 = 275.
  EXPECT_TRUE(text.ends_with("and (tcp[269:4] == 0)and (tcp[273:2] == 0)and (tcp[275:1] == 0)"));
}

// words counts 32-bit words and includes the five of the fixed TCP header.
struct DataOffsetCase {
  YamlTextList options;
  int words;
};

// The scanner passes over rules by the data offset of the layout: it must be the one tested.
TEST(CompileTcpOptionsTest, DataOffsetRoundsTheLayoutUpToWholeWords) {
  // The pairs at a word boundary show the rounding: mss fills 24 bytes and gives 6, one more nop
  // makes 25 and gives 7. In the same way eol+3 still fits into 6 words and eol+4 does not.
  const std::vector<DataOffsetCase> cases = {
      {{}, 5},
      {{"nop"}, 6},
      {{"sok"}, 6},
      {{"ws"}, 6},
      {{"mss"}, 6},
      {{"mss", "nop"}, 7},
      {{"eol+0"}, 6},
      {{"eol+3"}, 6},
      {{"eol+4"}, 7},
      {{"mss=1460", "nop", "ws=7", "sok", "ts", "eol+1"}, 11},
      {{"mss", "sok", "ts", "nop", "ws"}, 10},
      {{"eol+255"}, 69},
  };
  for (const auto& [options, words] : cases) {
    SCOPED_TRACE(words);
    const FingerprintRules::TcpOptionLayout layout = CompileTcpOptions(kId, options);
    EXPECT_EQ(layout.dataOffset, words);
    // The number the layout's filter text tests.
    EXPECT_EQ(layout.filter.rfind("((tcp[12] >> 4) == " + std::to_string(words) + ")", 0), 0u);
  }
  // One unknown name refuses the whole list, so no data offset comes back for the part that was
  // read before it.
  EXPECT_THROW(CompileTcpOptions(kId, {"mss", "MSS"}), AssetException);
}

TEST(CompileTcpOptionsTest, RefusesBadEntries) {
  const std::string prefix = "throws: Invalid fingerprint rule format. ";
  // An unknown name or an unreadable entry is "Bad"; an eol without a plus sign and a number is
  // "Invalid". A second eol is noticed before its form is looked at, which is why a bare "eol"
  // behind "eol+3" is reported as already defined. The count may be 255, as tested above, but not
  // 256.
  const std::vector<OptionsCase> cases = {
      {{"MSS"}, "Bad tcp option \"MSS\" for rule id \"42\""},
      {{"mss=abc"}, "Bad tcp option \"mss=abc\" for rule id \"42\""},
      {{"mss=0x5b4"}, "Bad tcp option \"mss=0x5b4\" for rule id \"42\""},
      {{"ws=-1"}, "Bad tcp option \"ws=-1\" for rule id \"42\""},
      {{""}, "Bad tcp option \"\" for rule id \"42\""},
      {{"mss", "sack"}, "Bad tcp option \"sack\" for rule id \"42\""},
      {{"eol+3", "nop", "eol+1"}, "Eol already defined for rule id \"42\""},
      {{"eol+3", "eol"}, "Eol already defined for rule id \"42\""},
      {{"eol"}, "Invalid tcp option \"eol\" for rule id \"42\""},
      {{"eol=1"}, "Invalid tcp option \"eol=1\" for rule id \"42\""},
      {{"eol+"}, "Invalid tcp option \"eol+\" for rule id \"42\""},
      {{"eol+256"},
       "Invalid eol value \"256\" for option \"eol+256\" for rule id \"42\". Max value of eol "
       "\"255\""},
  };
  for (const auto& [options, message] : cases) {
    SCOPED_TRACE(message);
    EXPECT_EQ(Outcome([&] { return CompileTcpOptions(kId, options).filter; }), prefix + message);
  }
  // The conversion fails before the count can be compared with 255, so this is a standard
  // exception and not the message for a count that is too high.
  EXPECT_THROW(CompileTcpOptions(kId, {"eol+99999999999"}), std::out_of_range);
}

// The flags are those of the rule that lists the quirks. They appear in no filter text and only
// decide whether a quirk is allowed.
struct QuirksCase {
  uint8_t ipFlags;
  uint8_t tcpFlags;
  YamlTextList quirks;
  std::string expected;
};

TEST(CompileQuirksTest, BuildsHeaderTestsThatFitTheFlags) {
  const uint8_t syn = kTcpFlagSyn;
  const uint8_t synAck = kTcpFlagSyn | kTcpFlagAck;
  const std::string prefix = "throws: Invalid fingerprint rule format. ";
  // "id+" needs the df flag and "id-" forbids it; "ack-" needs the ack flag and "ack+" forbids it;
  // "seq-" goes with any of the flags tried here. Other IP flags do not stand in for df, as the
  // row with two of them shows. Tests keep the order of the list, and a repeated quirk is tested
  // twice.
  const std::vector<QuirksCase> cases = {
      {0, syn, {}, ""},
      {kIpFlagDf, syn, {"id+", "seq-"}, "(ip[4:2] != 0) and (tcp[4:4] == 0)"},
      {0, syn, {"id-"}, "(ip[4:2] == 0)"},
      {0, syn, {"ack+"}, "(tcp[8:4] != 0)"},
      {kIpFlagDf,
       synAck,
       {"ack-", "seq-", "ack-"},
       "(tcp[8:4] == 0) and (tcp[4:4] == 0) and (tcp[8:4] == 0)"},
      {0, syn, {"id"}, prefix + "Bad quirk \"id\" for rule id \"42\""},
      {0, syn, {"seq-", "ID+"}, prefix + "Bad quirk \"ID+\" for rule id \"42\""},
      {kIpFlagMf | kIpFlagRs,
       syn,
       {"id+"},
       prefix + "Missing ip flag \"df\" for quirk \"id+\" for rule id \"42\""},
      {kIpFlagDf,
       syn,
       {"id-"},
       prefix + "Ip flag \"df\" can't be used for quirk \"id-\" for rule id \"42\""},
      {0,
       synAck,
       {"ack+"},
       prefix + "Tcp flag \"ack\" can't be used for quirk \"ack+\" for rule id \"42\""},
      {0, syn, {"ack-"}, prefix + "Missing tcp flag \"ack\" for quirk \"ack-\" for rule id \"42\""},
  };
  for (const auto& [ipFlags, tcpFlags, quirks, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Outcome([&] { return CompileQuirks(kId, ipFlags, tcpFlags, quirks); }), expected);
  }
}

// macros points to a table owned elsewhere, which must outlive the row.
struct MacroCase {
  std::string text;
  const BpfMacroTable* macros;
  std::string expected;
};

TEST(ExpandBpfMacrosTest, ReplacesEachKeysOwnMacroAndTestCompiles) {
  const BpfMacroTable* payload = &TcpPayloadMacroTable();
  const BpfMacroTable* padding = &EthPaddingMacroTable();
  // Each macro becomes an expression in brackets of its own, so "payload_offset + 1" adds one to
  // the finished offset. The expanded text has to compile, while an empty text is returned as it
  // is. On failure the message quotes both forms: the expanded one as "Native bpf" and the one
  // from the rule as "Expr bpf".
  const std::vector<MacroCase> cases = {
      {"", payload, ""},
      {"tcp[payload_offset] == 0x16", payload, "tcp[((tcp[12] >> 4) * 4)] == 0x16"},
      {"tcp[payload_offset] == 0x16 and tcp[payload_offset + 1] == 3", payload,
       "tcp[((tcp[12] >> 4) * 4)] == 0x16 and tcp[((tcp[12] >> 4) * 4) + 1] == 3"},
      {"ether[padding_offset] != 0", padding, "ether[(14 + ip[2:2])] != 0"},
      // Behind one 802.1Q tag the datagram ends four bytes later in the frame.
      {"ether[padding_offset] != 0", &TaggedEthPaddingMacroTable(), "ether[(18 + ip[2:2])] != 0"},
      {"tcp[20] == 1", padding, "tcp[20] == 1"},
      // A macro of the other key stays as written and does not compile.
      {"tcp[padding_offset] == 0", payload,
       "throws: Invalid fingerprint rule format. Unable to compile bpf for rule id \"42\". Native "
       "bpf: \"tcp[padding_offset] == 0\". Expr bpf: \"tcp[padding_offset] == 0\""},
      {"ether[payload_offset] == = 1", payload,
       "throws: Invalid fingerprint rule format. Unable to compile bpf for rule id \"42\". Native "
       "bpf: \"ether[((tcp[12] >> 4) * 4)] == = 1\". Expr bpf: \"ether[payload_offset] == = 1\""},
  };
  for (const auto& [text, macros, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(Outcome([&] { return ExpandBpfMacros(kId, text, *macros); }), expected);
  }
}

TEST(ValidateBpfTest, PassesEmptyAndCompilingTextsOnly) {
  // Only the first text is compiled. The second is what the rule says and is used for the message,
  // so "anything" does no harm here.
  EXPECT_NO_THROW(ValidateBpf(kId, "", "anything"));
  EXPECT_NO_THROW(ValidateBpf(kId, "tcp[13] & 2 != 0", ""));
  EXPECT_EQ(Outcome([] {
              ValidateBpf(7, "tcp[", "written");
              return std::string("passed");
            }),
            "throws: Invalid fingerprint rule format. Unable to compile bpf for rule id \"7\". "
            "Native bpf: \"tcp[\". Expr bpf: \"written\"");
  // libpcap would read only the text before the NUL, which compiles.
  const std::string cut("tcp[13] == 2\0 garbage", 21);
  // The length of 21 is given by hand because the literal would otherwise end at the NUL: 12
  // characters, the NUL and 8 more. The text must be refused for what stands behind the NUL.
  EXPECT_THROW(ValidateBpf(kId, cut, cut), AssetException);
}

// joined is the text before the call and expected the same text after it.
struct JoinCase {
  std::string joined;
  std::string piece;
  std::string expected;
};

TEST(JoinFiltersTest, ParenthesisesEveryPieceButTheFirst) {
  // In the pcap filter language "and" and "or" have equal rank and are read from left to right, so
  // "(a) or (b) and ((c))" means (a or b) and c. The first piece can therefore go without
  // brackets. A later piece cannot: "x and (a) or (b)" would accept b without x.
  const std::vector<JoinCase> cases = {
      {"", "", ""},
      {"", "(a) or (b)", "(a) or (b)"},
      {"(a) or (b)", "", "(a) or (b)"},
      {"(a) or (b)", "(c)", "(a) or (b) and ((c))"},
  };
  // The row is copied because JoinFilters changes its first argument in place and the table is
  // const.
  for (auto [joined, piece, expected] : cases) {
    JoinFilters(joined, piece);
    EXPECT_EQ(joined, expected);
  }
  // Runs several calls on one text, the way a rule is put together. Empty pieces at the start and
  // in between must leave neither an "and" nor a pair of brackets.
  std::string joined;
  for (const std::string piece : {"", "t", "", "o", "q", "", "f"}) {
    JoinFilters(joined, piece);
  }
  // An empty first piece leaves the next one to open the text.
  EXPECT_EQ(joined, "t and (o) and (q) and (f)");
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Compiles filters made of fingerprint rule pieces and runs them over built Ethernet frames, so it
 * checks what the filters mean and not how they are written. RuleFilter joins the pieces into one
 * text for untagged and tagged frames; ExpectVerdicts compiles that text once and compares the
 * verdict on each frame with the expected one. Accepted frames stand beside near misses, which
 * shows that a filter really tests the field in question.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filter_test_util.h"
#include "fingerprint/bpf_compiler.h"
#include "fingerprint/bpf_filter_builder.h"
#include "rules/keyword_tables.h"
#include "rules/rule_vocabulary.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

using namespace FingerprintRules;

// The compile functions name this id in their errors. No case here expects an error, so the value
// has no bearing on a verdict.
constexpr uint32_t kId = 9;

// The cases are brace-initialised, so the order of these members is part of every table below.
struct FrameCase {
  const char* what;
  Bytes frame;
  bool accepted;
};

// The pieces joined the way a rule joins them, for untagged and 802.1Q-tagged IPv4 frames.
std::string RuleFilter(const std::vector<std::string>& pieces) {
  std::string joined;
  for (const std::string& piece : pieces) {
    JoinFilters(joined, piece);
  }
  // The vlan keyword moves the header offsets for everything that follows it in a pcap filter. The
  // untagged alternative therefore has to come first; behind vlan its ip tests would read four
  // bytes too far.
  return fmt::format("(ip and ({0})) or (vlan and ({0}))", joined);
}

void ExpectVerdicts(const std::string& filter, const std::vector<FrameCase>& frames) {
  SCOPED_TRACE(filter);
  BpfProgram program;
  // A failed ASSERT leaves only this function. The frames are then not run against a program that
  // did not compile, but the calling test goes on.
  ASSERT_TRUE(CompileBpf(filter, program));
  for (const auto& [what, frame, accepted] : frames) {
    EXPECT_EQ(Accepts(program, frame), accepted) << what;
  }
}

// Many cases join a piece for TTL 64 and set no TTL on the frame, so they count on this frame
// carrying 64.
FrameBuilder Syn() {
  return Ethernet().Tcp().Syn();
}

TEST(FingerprintFilterMatchTest, TtlValuesAndRanges) {
  // A list of one number is a value and a list of two is a range with both ends included: 120 and
  // 128 pass, 119 and 129 do not.
  const std::string ttl = CompileTtl(kId, {{64}, {120, 128}});
  ExpectVerdicts(RuleFilter({ttl}), {
                                        {"ttl 64", Syn().Ttl(64).Build(), true},
                                        {"ttl 63", Syn().Ttl(63).Build(), false},
                                        {"ttl 120", Syn().Ttl(120).Build(), true},
                                        {"ttl 128", Syn().Ttl(128).Build(), true},
                                        {"ttl 119", Syn().Ttl(119).Build(), false},
                                        {"ttl 129", Syn().Ttl(129).Build(), false},
                                    });
}

TEST(FingerprintFilterMatchTest, WindowAsMultipleOfTheSegmentsMss) {
  const YamlTextList options = {"mss", "nop", "ws"};
  // "mss" is the first option, so its value lies at tcp[22:2], behind the 20-byte header and the
  // option's kind and length bytes. The filter multiplies what it reads there: 1460 * 4 = 5840 and
  // 1000 * 4 = 4000.
  const std::string window = CompileWinSize(kId, {{"mss*4"}}, options, {});
  // The filter does not test the option layout here, so the segment itself has to put the MSS
  // first, where the filter reads it.
  auto segment = [](uint16_t mss, uint16_t windowSize) {
    return Syn().TcpOptions(TcpOptionList().Mss(mss).Nop().WindowScale(7)).Window(windowSize);
  };
  ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), window}),
                 {
                     {"mss 1460, window 5840", segment(1460, 5840).Build(), true},
                     {"mss 1000, window 4000", segment(1000, 4000).Build(), true},
                     {"mss 1460, window 5841", segment(1460, 5841).Build(), false},
                     {"mss 1000, window 5840", segment(1000, 5840).Build(), false},
                 });
}

TEST(FingerprintFilterMatchTest, WindowAsMultipleOfAnMtuOrOfANumber) {
  // MTU products are worked out when the filter is built: 1500 * 2 = 3000 and 576 * 2 = 1152. The
  // plain MTU of 1500 is no match.
  const std::string mtu = CompileWinSize(kId, {{"mtu*2"}}, {}, {1500, 576});
  ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), mtu}),
                 {
                     {"window 3000", Syn().Window(3000).Build(), true},
                     {"window 1152", Syn().Window(1152).Build(), true},
                     {"window 1500", Syn().Window(1500).Build(), false},
                 });
  // 8192 is 8 * 1024 and passes, 8193 leaves a remainder of 1. 1005 is no multiple of 1024 and
  // passes only through the range.
  const std::string modulo = CompileWinSize(kId, {{"%1024"}, {"1000", "1010"}}, {}, {});
  ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), modulo}),
                 {
                     {"window 8192", Syn().Window(8192).Build(), true},
                     {"window 8193", Syn().Window(8193).Build(), false},
                     {"window 1005 in the range", Syn().Window(1005).Build(), true},
                 });
}

TEST(FingerprintFilterMatchTest, OptionLayoutWithEolPadding) {
  // The layout takes 4 + 2 + 1 + 1 = 8 bytes, so the header is 28 bytes or 7 words. The
  // end-of-list byte is expected at tcp[26] and a zero at tcp[27]. The longer header has 12 option
  // bytes and fails on the data offset, although its first 8 bytes are right.
  const std::string options = CompileTcpOptions(kId, {"mss=1460", "sok", "eol+1"}).filter;
  auto segment = [](const TcpOptionList& list) { return Syn().TcpOptions(list).Build(); };
  ExpectVerdicts(
      RuleFilter({CompileTtl(kId, {{64}}), options}),
      {
          {"mss, sok, eol, 0", segment(TcpOptionList().Mss(1460).SackPermitted().Eol().Raw({0})),
           true},
          {"mss 1400", segment(TcpOptionList().Mss(1400).SackPermitted().Eol().Raw({0})), false},
          {"nop in place of eol", segment(TcpOptionList().Mss(1460).SackPermitted().Nop().Nop()),
           false},
          {"padding not zero", segment(TcpOptionList().Mss(1460).SackPermitted().Eol().Raw({1})),
           false},
          {"other order", segment(TcpOptionList().SackPermitted().Mss(1460).Eol().Raw({0})), false},
          {"longer header",
           segment(TcpOptionList().Mss(1460).SackPermitted().Eol().Raw({0, 0, 0, 0, 0})), false},
          {"no options", Syn().Build(), false},
      });
}

TEST(FingerprintFilterMatchTest, QuirksOnIdSequenceAndAcknowledgement) {
  // The flags only decide which quirks a rule may use: "id+" needs DF and "ack+" needs a rule
  // without the ACK flag. The filter text itself tests the header numbers alone.
  const std::string quirks = CompileQuirks(kId, kIpFlagDf, kTcpFlagSyn, {"id+", "seq-", "ack+"});
  // The builder starts with values that satisfy all three quirks, and each refused frame then
  // spoils exactly one of them.
  auto segment = [] { return Syn().DontFragment().IpId(7).Sequence(0).AckNumber(5); };
  ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), quirks}),
                 {
                     {"all quirks", segment().Build(), true},
                     {"ip id 0", segment().IpId(0).Build(), false},
                     {"sequence 1", segment().Sequence(1).Build(), false},
                     {"ack number 0", segment().AckNumber(0).Build(), false},
                 });
}

TEST(FingerprintFilterMatchTest, PayloadTestFollowsTheDataOffset) {
  // The macro becomes the data offset times four, so it follows the header length: 5 * 4 = 20
  // without options and 8 * 4 = 32 with 12 option bytes.
  const std::string payload =
      ExpandBpfMacros(kId, "tcp[payload_offset] == 0x16", TcpPayloadMacroTable());
  // 4 + 1 + 3 + 4 = 12 bytes, already whole words, so the header ends exactly behind the last nop.
  const TcpOptionList twelveBytes =
      TcpOptionList().Mss(1460).Nop().WindowScale(2).Nop().Nop().Nop().Nop();
  auto segment = [] { return Ethernet().Tcp().Psh().Ack(); };
  ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), payload}),
                 {
                     {"no options", segment().Payload("\x16\x03\x01").Build(), true},
                     {"12 option bytes",
                      segment().TcpOptions(twelveBytes).Payload("\x16\x03\x01").Build(), true},
                     {"other first byte",
                      segment().TcpOptions(twelveBytes).Payload("\x17\x03\x01").Build(), false},
                 });
}

TEST(FingerprintFilterMatchTest, PaddingTestReadsBehindTheDatagram) {
  // The macro stands for 14 + ip[2:2], the Ethernet header plus the datagram's total length. For a
  // SYN without options or payload that is 14 + 40 = 54.
  const std::string padding =
      ExpandBpfMacros(kId, "ether[padding_offset] == 0xaa", EthPaddingMacroTable());
  Bytes marked = Syn().Build();
  // The bytes are added after Build, so the IP total length does not count them and they lie
  // behind the datagram.
  marked.insert(marked.end(), {0xAA, 0x00});
  // Here 0xAA is the second padding byte, so an offset that is one too large would wrongly accept
  // the frame.
  Bytes zeroed = Syn().Build();
  zeroed.insert(zeroed.end(), {0x00, 0xAA});
  // Without padding the test reads past the end of the frame, and a BPF program rejects a packet
  // on such a read.
  ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), padding}),
                 {
                     {"padding starts with 0xaa", marked, true},
                     {"padding starts with 0", zeroed, false},
                     {"no padding", Syn().Build(), false},
                 });
}

TEST(FingerprintFilterMatchTest, TaggedFramesMatchThroughTheVlanAlternative) {
  std::string joined = CompileTtl(kId, {{64}});
  // The options take 4 + 1 + 3 + 2 + 10 + 1 + 3 = 24 bytes, so the filter expects a header of 44
  // bytes, 11 words.
  JoinFilters(joined,
              CompileTcpOptions(kId, {"mss=1460", "nop", "ws=7", "sok", "ts", "eol+3"}).filter);
  auto options = [] {
    return TcpOptionList().Mss(1460).Nop().WindowScale(7).SackPermitted().Timestamp(1, 0).Eol().Raw(
        {0, 0, 0});
  };
  // The first two frames are used again by index below, so their places must not change.
  const std::vector<FrameCase> frames = {
      {"untagged", Syn().TcpOptions(options()).Build(), true},
      {"tagged", Ethernet().Vlan(5).Tcp().Syn().TcpOptions(options()).Build(), true},
      {"tagged, ttl 63", Ethernet().Vlan(5).Tcp().Syn().Ttl(63).TcpOptions(options()).Build(),
       false},
  };
  ExpectVerdicts(RuleFilter({joined}), frames);
  // Without the second alternative the tag hides the headers.
  BpfProgram untaggedOnly;
  ASSERT_TRUE(CompileBpf("ip and (" + joined + ")", untaggedOnly));
  EXPECT_TRUE(Accepts(untaggedOnly, frames[0].frame));
  // In the tagged frame the 802.1Q tag stands where "ip" looks for the IPv4 type, so the filter
  // fails before it reaches any other test.
  EXPECT_FALSE(Accepts(untaggedOnly, frames[1].frame));
}

TEST(FingerprintFilterMatchTest, WholeRuleOfEveryPiece) {
  // The same list goes to the window and the option piece, so both agree on where the MSS lies.
  // Only "ws=7" has its value tested; for the other options the kind byte is enough.
  const YamlTextList options = {"mss", "sok", "ts", "nop", "ws=7"};
  // The empty padding text adds nothing to the joined filter. The length test compares the total
  // length with 20 + 40 = 60: the IP header plus a TCP header with 20 option bytes.
  const std::string filter = RuleFilter({
      CompileTtl(kId, {{60, 64}}),
      CompileWinSize(kId, {{"mss*44"}, {"29200"}}, options, {}),
      CompileTcpOptions(kId, options).filter,
      CompileQuirks(kId, kIpFlagDf, kTcpFlagSyn, {"id+"}),
      // A segment without payload: the datagram ends with the TCP header.
      ExpandBpfMacros(kId, "ip[2:2] == 20 + payload_offset", TcpPayloadMacroTable()),
      ExpandBpfMacros(kId, "", EthPaddingMacroTable()),
      "dst port 80",
  });
  // 64240 is 44 * 1460, so the segment matches through the MSS product. The frame with window
  // 29200 matches through the plain value instead.
  auto segment = [] {
    return Ethernet().Tcp().Syn().DontFragment().IpId(0x1234).Ttl(64).Window(64240).TcpOptions(
        TcpOptionList().Mss(1460).SackPermitted().Timestamp(1, 0).Nop().WindowScale(7));
  };
  ExpectVerdicts(
      filter,
      {
          {"matching segment", segment().Build(), true},
          {"tagged", segment().Vlan(3).Build(), true},
          {"window 29200", segment().Window(29200).Build(), true},
          {"ws 8",
           segment()
               .TcpOptions(
                   TcpOptionList().Mss(1460).SackPermitted().Timestamp(1, 0).Nop().WindowScale(8))
               .Build(),
           false},
          {"ip id 0", segment().IpId(0).Build(), false},
          {"with payload", segment().Payload("x").Build(), false},
          {"port 81", segment().Ports(49152, 81).Build(), false},
          {"ttl 65", segment().Ttl(65).Build(), false},
      });
}

// Rule files write decimal numbers; the filter language would read a leading zero as octal.
TEST(FingerprintFilterMatchTest, NumbersWithLeadingZerosMeanTheirDecimalValue) {
  const std::string ttl = CompileTtl(kId, {{64}});
  // The MSS is the only option, so it lies at tcp[22:2] for the window pieces too. The window of
  // 100 plays no part in the cases that test option values.
  auto mssSegment = [](uint16_t mss, uint16_t window) {
    return Syn().TcpOptions(TcpOptionList().Mss(mss)).Window(window).Build();
  };
  auto wsSegment = [](uint8_t shift) {
    return Syn().TcpOptions(TcpOptionList().WindowScale(shift)).Build();
  };
  struct RuleCase {
    const char* what;
    std::string piece;
    std::vector<FrameCase> frames;
  };
  // Where the octal reading gives another number, a refused frame carries it: octal 1460 is 816
  // and octal 010 is 8. 08 is no octal number at all, so its cases mainly show that the filter
  // compiles and means 8. For "% 010", 20 is a multiple of ten and 16 only of eight.
  const std::vector<RuleCase> rules = {
      {"option value mss=01460",
       CompileTcpOptions(kId, {"mss=01460"}).filter,
       {{"mss 1460", mssSegment(1460, 100), true},
        {"mss 816 (octal 1460)", mssSegment(816, 100), false}}},
      {"option value ws=010",
       CompileTcpOptions(kId, {"ws=010"}).filter,
       {{"ws 10", wsSegment(10), true}, {"ws 8", wsSegment(8), false}}},
      {"option value ws=08",
       CompileTcpOptions(kId, {"ws=08"}).filter,
       {{"ws 8", wsSegment(8), true}}},
      {"window mss*010",
       CompileWinSize(kId, {{"mss*010"}}, {"mss"}, {}),
       {{"ten times the mss", mssSegment(100, 1000), true},
        {"eight times the mss", mssSegment(100, 800), false}}},
      {"window mtu*02",
       CompileWinSize(kId, {{"mtu*02"}}, {}, {1500}),
       {{"window 3000", Syn().Window(3000).Build(), true}}},
      {"window %08",
       CompileWinSize(kId, {{"%08"}}, {}, {}),
       {{"window 16", Syn().Window(16).Build(), true},
        {"window 20", Syn().Window(20).Build(), false}}},
      {"window % 010",
       CompileWinSize(kId, {{"% 010"}}, {}, {}),
       {{"window 20", Syn().Window(20).Build(), true},
        {"window 16", Syn().Window(16).Build(), false}}},
  };
  for (const RuleCase& rule : rules) {
    SCOPED_TRACE(rule.what);
    ExpectVerdicts(RuleFilter({ttl, rule.piece}), rule.frames);
  }
}

// TCP pads the options to whole 32-bit words, so the header of a short layout takes the word.
TEST(FingerprintFilterMatchTest, OptionLayoutsOfOneToFourBytesMatchTheirPaddedHeaders) {
  struct LayoutCase {
    YamlTextList options;
    std::vector<FrameCase> frames;
  };
  auto segment = [](const TcpOptionList& list) { return Syn().TcpOptions(list).Build(); };
  // One to four option bytes all give a header of 24 bytes, 6 words. Frames of that length must
  // differ in a kind or value byte, as "nop, nop, sok" does at tcp[20]; the longer ones have 7
  // words. In the last case the payload puts a zero at tcp[20] as well, and only the data offset
  // of 5 tells it from an eol.
  const std::vector<LayoutCase> layouts = {
      {{"nop"},
       {{"nop, padded", segment(TcpOptionList().Nop()), true},
        {"mss", segment(TcpOptionList().Mss(1460)), false},
        {"no options", Syn().Build(), false}}},
      {{"sok"},
       {{"sok, padded", segment(TcpOptionList().SackPermitted()), true},
        {"nop, nop, sok", segment(TcpOptionList().Nop().Nop().SackPermitted()), false}}},
      {{"nop", "nop"},
       {{"two nops, padded", segment(TcpOptionList().Nop().Nop()), true},
        {"two nops and four bytes more",
         segment(TcpOptionList().Nop().Nop().Raw({0, 0, 0, 0, 0, 0})), false}}},
      {{"ws=7"},
       {{"ws 7, padded", segment(TcpOptionList().WindowScale(7)), true},
        {"ws 6", segment(TcpOptionList().WindowScale(6)), false}}},
      {{"nop", "ws=7"},
       {{"nop, ws 7", segment(TcpOptionList().Nop().WindowScale(7)), true},
        {"ws 7, nop", segment(TcpOptionList().WindowScale(7).Nop()), false}}},
      {{"mss"},
       {{"mss", segment(TcpOptionList().Mss(536)), true},
        {"mss and four bytes more", segment(TcpOptionList().Mss(536).Nop()), false}}},
      {{"eol+0"},
       {{"eol alone", segment(TcpOptionList().Eol()), true},
        {"no options, a zero payload byte", Syn().Payload(Bytes{0}).Build(), false}}},
  };
  for (const auto& [options, frames] : layouts) {
    // front() needs an entry, so a layout with an empty option list cannot be added to this table.
    SCOPED_TRACE(options.front());
    ExpectVerdicts(RuleFilter({CompileTtl(kId, {{64}}), CompileTcpOptions(kId, options).filter}),
                   frames);
  }
}

}  // namespace
}  // namespace asset_discovery::test

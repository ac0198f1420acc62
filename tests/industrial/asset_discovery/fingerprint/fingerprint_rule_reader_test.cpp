/*
 * Checks what reading a rule produces: the exact filter text, the lookup key, the fixed TCP data
 * offset, the common fields, and the exact message when a rule is refused. Expected filter texts
 * are assembled from the piece constants and wrapped by BothFrameForms, so a change in how one
 * piece is written shows up in its constant. Two parameterized suites cover accepted texts and
 * refusals, and the refusal cases also pin the order of the reader's checks. One further test runs
 * a rule's program and key against built packets, to show that both describe the same segment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fingerprint/fingerprint_rules.h"
#include "fingerprint_rule_fixture.h"
#include "rules/rule_vocabulary.h"
#include "support/frame_builder.h"
#include "support/host_packet.h"

namespace asset_discovery::test {
namespace {

using FingerprintRules::ParseIpFlags;
using FingerprintRules::ParseTcpFlags;

// Expected messages and the attribute text "Model 7" contain this number literally.
constexpr uint32_t kId = 7;

// The joined pieces for untagged frames and for frames with one 802.1Q tag (the same text
// unless the rule tests the padding).
std::string BothFrameForms(const std::string& joined, const std::string& tagged) {
  // In the pcap language "vlan" shifts the header offsets for everything written after it, so the
  // untagged alternative has to come first. A tagged frame fails its "ip" test because the outer
  // EtherType is that of the tag.
  return "(ip and (" + joined + ")) or (vlan and (" + tagged + "))";
}
std::string BothFrameForms(const std::string& joined) {
  return BothFrameForms(joined, joined);
}

// The pieces of kSynRule.
const std::string kTtl64 = "(ip[8] == 64)";
// Bytes 14 and 15 of the TCP header hold the window as sent, before any scaling.
const std::string kWin8192 = "(tcp[14:2] == 8192)";
// The high half of byte 12 is the header length in 32-bit words; 5 words are the 20 bytes of a
// header without options.
const std::string kNoOptions = "((tcp[12] >> 4) == 5)";

// A SYN segment with DF, MSS 1460, window scaling and SACK permitted, as many stacks send it.
constexpr std::string_view kFullRule =
    "ip_flags: [df], ttl: [[64], [120, 128]], mtu: [1500], tcp_flags: [syn], "
    "tcp_win_size: [[mss*10], [1000, 2000]], tcp_options: [mss=1460, nop, ws, nop, nop, sok], "
    "quirks: [id+, seq-], tcp_payload: 'tcp[payload_offset] == 0x16', "
    "eth_padding: 'ether[padding_offset] != 0', filter: 'tcp[13] != 0'";

// Alternatives of one key are joined by "or" without an outer pair of parentheses. That works for
// this first piece because "and" and "or" have equal precedence in the pcap language and group
// from the left, so the "and" that follows applies to both alternatives.
const std::string kFullTtl = "(ip[8] == 64) or ((ip[8] >= 120) and (ip[8] <= 128))";
// "mss*10" is compared with the MSS value in the segment itself, found at tcp[22:2] because the
// mss option comes first in the layout.
const std::string kFullWin =
    "(tcp[14:2] == tcp[22:2] * 10) or ((tcp[14:2] >= 1000) and (tcp[14:2] <= 2000))";
// The layout takes 4 + 1 + 3 + 1 + 1 + 2 = 12 bytes, or 3 words, hence data offset 5 + 3 = 8.
// Option kinds are tested where they start: mss at 20, nop at 24, ws at 25, nops at 28 and 29, sok
// at 30. A value is tested only where the rule gives one, so ws adds no test of its shift.
const std::string kFullOptions =
    "((tcp[12] >> 4) == 8) and (tcp[20] == 2) and (tcp[22:2] == 1460) and (tcp[24] == 1) and "
    "(tcp[25] == 3) and (tcp[28] == 1) and (tcp[29] == 1) and (tcp[30] == 4)";
// "id+" asks for a nonzero IP identification and "seq-" for a zero sequence number.
const std::string kFullQuirks = "(ip[4:2] != 0) and (tcp[4:4] == 0)";
// The payload macro becomes the TCP header length in bytes, so it follows the options of the
// segment at hand.
const std::string kFullPayload = "tcp[((tcp[12] >> 4) * 4)] == 0x16";
// The padding begins after the 14-byte Ethernet header and the IP total length.
const std::string kFullPadding = "ether[(14 + ip[2:2])] != 0";
// The ether accessor counts from the start of the frame, even behind "vlan", so the 4 bytes of the
// tag have to be added here.
const std::string kFullTaggedPadding = "ether[(18 + ip[2:2])] != 0";

// A test name made of a case's description.
const auto CaseName = [](const auto& info) {
  // GoogleTest accepts only letters, digits and underscores in parameter names and needs them
  // unique within a suite. Descriptions that differ just in punctuation would collide after the
  // replacement.
  std::string name = info.param.what;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return std::isalnum(c) == 0; }, '_');
  return name;
};

struct FilterTextCase {
  const char* what;
  std::string keys;
  std::string joined;  // the pieces as joined, before they are put into both frame forms
  std::string tagged;  // the same for tagged frames; empty when equal to `joined`
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of the type.
void PrintTo(const FilterTextCase& filterCase, std::ostream* out) {
  *out << filterCase.keys;
}

class FilterTextTest : public ::testing::TestWithParam<FilterTextCase> {};

// Comparing the complete text also fixes the order and the parentheses of the pieces, which a test
// of verdicts alone could miss.
TEST_P(FilterTextTest, JoinsThePiecesInOrderForBothFrameForms) {
  FingerprintRuleReader reader;
  const FingerprintRule rule = reader.Rule(kId, GetParam().keys);
  const FilterTextCase& c = GetParam();
  EXPECT_EQ(rule.filterText, BothFrameForms(c.joined, c.tagged.empty() ? c.joined : c.tagged));
  EXPECT_FALSE(rule.program.empty());
}

// The flag keys and mtu add no text of their own: the flags go into the rule's key, and no size
// here refers to the mtu. The full case differs between its two forms in the padding piece alone.
INSTANTIATE_TEST_SUITE_P(
    FingerprintRuleReader, FilterTextTest,
    ::testing::Values(
        FilterTextCase{"required keys only", std::string(kSynRule),
                       kTtl64 + " and (" + kWin8192 + ") and (" + kNoOptions + ")", ""},
        FilterTextCase{
            "every piece, the filter last", std::string(kFullRule),
            kFullTtl + " and (" + kFullWin + ") and (" + kFullOptions + ") and (" + kFullQuirks +
                ") and (" + kFullPayload + ") and (" + kFullPadding + ") and (tcp[13] != 0)",
            kFullTtl + " and (" + kFullWin + ") and (" + kFullOptions + ") and (" + kFullQuirks +
                ") and (" + kFullPayload + ") and (" + kFullTaggedPadding + ") and (tcp[13] != 0)"},
        // An inner list without sizes gives an empty window piece, which adds nothing.
        FilterTextCase{"empty window piece", "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [[]]",
                       kTtl64 + " and (" + kNoOptions + ")", ""},
        FilterTextCase{"keys of other rule kinds are ignored",
                       std::string(kSynRule) + ", prefilter: {pattern: abc}, protocols: [tcp]",
                       kTtl64 + " and (" + kWin8192 + ") and (" + kNoOptions + ")", ""}),
    CaseName);

// Uses Read with a whole flow map, because the ports key belongs to the common part and is placed
// beside the common keys here.
TEST(FingerprintRuleReaderTest, ReadsTheCommonPartAndTheKey) {
  FingerprintRuleReader reader;
  const FingerprintRule rule =
      reader.Read(RuleStart(kId) + "ports: {dst: [[80]]}, " + std::string(kFullRule) + "}");
  EXPECT_EQ(rule.common.id, kId);
  EXPECT_EQ(rule.common.confidence, 90u);
  // The rule refers to the reader's own tracer object, so the reader should outlive rules whose
  // tracer is used.
  EXPECT_EQ(rule.common.tracer, &reader.tracer());
  EXPECT_EQ(rule.common.dst_ports, PortSet{80});
  ASSERT_EQ(rule.common.attributes.size(), 1u);
  // The asset description written by RuleStart has become a text of the localization index while
  // the rule was read.
  EXPECT_NE(reader.index().FindKey("Model 7"), nullptr);
  EXPECT_EQ(rule.key, FingerprintKey(kIpFlagDf, kTcpFlagSyn, true));
}

// The scanner passes over a rule whose data offset a segment lacks. Behind "vlan" or "geneve"
// the filter language reads every later header elsewhere, in both frame forms, so a text holding
// one of them fixes no data offset ("mpls" and "pppoes" refuse the "vlan" of the frame forms).
TEST(FingerprintRuleReaderTest, TextsThatMoveLaterHeaderOffsetsFixNoDataOffset) {
  struct Case {
    std::string keys;
    int dataOffset;
  };
  const std::string syn(kSynRule);
  // An mss and a nop take 5 bytes, padded to 8, which gives 5 + 2 = 7 words. Zero stands for no
  // fixed offset. The word counts wherever it appears, negated, in an alternative or inside the
  // payload and padding pieces, while "pppoed" leaves the offset at 5.
  const std::vector<Case> cases = {
      {syn, 5},
      {syn + ", tcp_options: [mss, nop]", 7},
      {syn + ", filter: 'pppoed or tcp[13] != 0'", 5},
      {syn + ", filter: 'not vlan'", 0},
      {syn + ", filter: 'vlan 5 or tcp[13] != 0'", 0},
      {syn + ", tcp_options: [mss], filter: 'not geneve'", 0},
      {syn + ", tcp_payload: 'tcp[payload_offset] == 0 or vlan'", 0},
      {syn + ", eth_padding: 'ether[padding_offset] != 0 or vlan'", 0},
  };
  FingerprintRuleReader reader;
  for (const auto& [keys, dataOffset] : cases) {
    EXPECT_EQ(reader.Rule(kId, keys).tcpDataOffset, dataOffset) << keys;
  }
}

// The key a host's flag bits give a packet, in the scanner's reading of them.
FingerprintKey PacketKey(const api8::Packet& packet) {
  // RST and URG are not translated, so the result is comparable only for segments without those
  // flags.
  const uint32_t flags = packet.packetFlags.Value();
  const auto bit = [flags](uint32_t mask, uint8_t value) -> uint8_t {
    return (flags & mask) != 0 ? value : 0;
  };
  using Flags = api8::PacketFlags;
  const uint8_t ip = bit(Flags::kIpReserved, kIpFlagRs) | bit(Flags::kIpDontFragment, kIpFlagDf) |
                     bit(Flags::kIpMoreFragments, kIpFlagMf);
  const uint8_t tcp = bit(Flags::kTcpAck, kTcpFlagAck) | bit(Flags::kTcpPsh, kTcpFlagPsh) |
                      bit(Flags::kTcpSyn, kTcpFlagSyn) | bit(Flags::kTcpFin, kTcpFlagFin);
  return FingerprintKey(ip, tcp, (flags & Flags::kTcpOptions) != 0);
}

// The scanner needs both halves to agree: a packet key that differs from the rule's key, or a
// program that refuses the frame, would each lose the match.
TEST(FingerprintRuleReaderTest, KeyAndProgramAgreeOnTheSegmentTheRuleDescribes) {
  FingerprintRuleReader reader;
  // Without the padding test, which frames without trailing bytes never pass.
  const FingerprintRule rule = reader.Rule(
      kId,
      "ip_flags: [df], ttl: [[64], [120, 128]], mtu: [1500], tcp_flags: [syn], "
      "tcp_win_size: [[mss*10], [1000, 2000]], tcp_options: [mss=1460, nop, ws, nop, nop, sok], "
      "quirks: [id+, seq-], tcp_payload: 'tcp[payload_offset] == 0x16', filter: 'tcp[13] != 0'");
  // Returns the unfinished builder, so each case can still add a payload or a tag. The nonzero IP
  // id meets "id+" and sequence 0 meets "seq-".
  const auto segment = [](uint8_t ttl, uint16_t mss, uint16_t window) {
    return Ethernet()
        .Ipv4()
        .Ttl(ttl)
        .DontFragment()
        .IpId(0x1234)
        .Tcp()
        .Syn()
        .Sequence(0)
        .Window(window)
        .TcpOptions(TcpOptionList().Mss(mss).Nop().WindowScale(7).Nop().Nop().SackPermitted());
  };
  // The two accepted frames take different alternatives. This one has TTL 64 and window 14600 = 10
  // * 1460; the tagged one has TTL 125, within 120 to 128, and window 1500, within 1000 to 2000.
  const Bytes matching = segment(64, 1460, 14600).Payload("\x16\x03\x01").Build();
  const Bytes tagged = segment(125, 1460, 1500).Vlan(7).Payload("\x16").Build();

  for (const Bytes* frame : {&matching, &tagged}) {
    const api8::Packet packet = HostPacket(*frame);
    EXPECT_EQ(PacketKey(packet), rule.key);
    EXPECT_TRUE(RuleAccepts(rule, {packet.frameData, packet.frameLength}));
  }
  // MSS 1400 would need window 14000, and it also misses the demanded value 1460. MSS 1200 with
  // window 12000 keeps the factor of 10, so the value test alone refuses it. Without a payload the
  // load at the payload offset runs past the frame, and the program rejects it.
  const std::vector<std::pair<const char*, Bytes>> refused{
      {"ttl outside", segment(100, 1460, 14600).Payload("\x16").Build()},
      {"window not 10 mss", segment(64, 1400, 14600).Payload("\x16").Build()},
      {"other mss value", segment(64, 1200, 12000).Payload("\x16").Build()},
      {"other payload", segment(64, 1460, 14600).Payload("\x17").Build()},
      {"no payload", segment(64, 1460, 14600).Build()},
  };
  for (const auto& [what, frame] : refused) {
    EXPECT_FALSE(RuleAccepts(rule, frame)) << what;
  }
}

struct KeyCase {
  const char* keys;
  uint32_t key;
};

// The top byte holds the IP flags, the next byte the TCP flags, and bit 8 says whether options are
// present. For DF with SYN and ACK and an option that is 0x02, 0x02 | 0x10 = 0x12 and 0x0100,
// together 0x02120100. Repeated words change nothing, since the bits are combined by OR.
TEST(FingerprintRuleReaderTest, KeyLayout) {
  const std::vector<KeyCase> cases{
      {"ip_flags: [df], tcp_flags: [syn, ack], tcp_options: [mss]", 0x02120100},
      {"ip_flags: [df], tcp_flags: [syn, ack]", 0x02120000},
      {"tcp_flags: [syn]", 0x00020000},  // no "ip_flags": none of DF, MF, RS
      {"tcp_flags: [syn], tcp_options: ['eol+0']", 0x00020100},
      {"ip_flags: [rs, mf, df, df], tcp_flags: [psh, ack, psh]", 0x07180000},
      {"tcp_flags: [fin, syn, rst, psh, ack, urg]", 0x003F0000},
  };
  FingerprintRuleReader reader;
  uint32_t id = 1;
  for (const auto& [keys, key] : cases) {
    SCOPED_TRACE(keys);
    const FingerprintRule rule =
        reader.Rule(id++, std::string("ttl: [[64]], tcp_win_size: [[8192]], ") + keys);
    EXPECT_EQ(rule.key.value(), key);
  }
  static_assert(FingerprintKey(kIpFlagDf, kTcpFlagSyn | kTcpFlagAck, true).value() == 0x02120100);
  static_assert(FingerprintKey().value() == 0);
  // Full flag bytes stay within their own fields and leave the other bits of the lower half zero.
  static_assert(FingerprintKey(0xFF, 0xFF, true).value() == 0xFFFF0100);
}

// Turns a refusal into its message so tests can compare it as text. A parse that succeeds yields
// "parsed", which equals no expected message, and exceptions of other types pass through.
template <typename Parse>
std::string FlagFailure(Parse parse, uint32_t id, const YamlTextList& words) {
  try {
    parse(id, words);
  } catch (const AssetException& error) {
    return error.what();
  }
  return "parsed";
}

TEST(FingerprintRuleReaderTest, ParseFlagsOrsTheWordsAndRefusesOthersExactly) {
  EXPECT_EQ(ParseIpFlags(kId, {}), 0);
  EXPECT_EQ(ParseIpFlags(kId, {"mf", "df", "rs"}), kIpFlagMf | kIpFlagDf | kIpFlagRs);
  EXPECT_EQ(ParseTcpFlags(kId, {"ack", "syn", "ack"}), kTcpFlagSyn | kTcpFlagAck);
  // Words match exactly: capitals, a trailing space or a flag of the other protocol are refused,
  // even after a valid word.
  for (const char* word : {"DF", "df ", "", "syn"}) {
    EXPECT_EQ(FlagFailure(ParseIpFlags, kId, {"df", word}),
              "Invalid fingerprint rule format. Bad ip flag \"" + std::string(word) +
                  "\" for rule id \"7\"");
  }
  // Parsing stops at the first unknown word, so "SYN" is reported and "bad" is not.
  EXPECT_EQ(FlagFailure(ParseTcpFlags, 3, {"syn", "SYN", "bad"}),
            "Invalid fingerprint rule format. Bad tcp flag \"SYN\" for rule id \"3\"");
}

// A case supplies only what follows the common keys; the test adds RuleStart and the closing
// brace.
struct FailureCase {
  const char* what;
  std::string keys;  // after the common keys of rule kId
  std::string message;
};

const std::string kMissingTtl = "Invalid fingerprint rule format. Missing ttl for rule id \"7\"";
const std::string kMissingTcpFlags =
    "Invalid fingerprint rule format. Missing tcp flags for rule id \"7\"";
const std::string kMissingWinSize =
    "Invalid fingerprint rule format. Missing tcp win size for rule id \"7\"";

void PrintTo(const FailureCase& failureCase, std::ostream* out) {
  *out << failureCase.keys;
}

class ReaderFailureTest : public ::testing::TestWithParam<FailureCase> {};

// The whole message is compared, so a case with several errors also proves which check comes
// first.
TEST_P(ReaderFailureTest, RefusesTheRuleWithItsMessage) {
  FingerprintRuleReader reader;
  EXPECT_EQ(reader.Failure(RuleStart(kId) + GetParam().keys + "}"), GetParam().message);
}

// The cases fix this order: common keys, flag words, the separate pieces with the filter compiled
// alone, presence of ttl, tcp flags and window size, and last the joined text. The timestamp case
// gets as far as that last step, so its message quotes the full text in both frame forms. Its
// option takes 10 bytes, padded to 12, hence data offset 8. A flat list counts as a missing key,
// and so does a ttl of [[]], although a window size of [[]] is accepted above.
INSTANTIATE_TEST_SUITE_P(
    FingerprintRuleReader, ReaderFailureTest,
    ::testing::Values(
        FailureCase{"ip flag in capitals", "ip_flags: [DF], " + std::string(kSynRule),
                    "Invalid fingerprint rule format. Bad ip flag \"DF\" for rule id \"7\""},
        FailureCase{"unknown tcp flag", "ttl: [[64]], tcp_flags: [syn, cwr], tcp_win_size: [[1]]",
                    "Invalid fingerprint rule format. Bad tcp flag \"cwr\" for rule id \"7\""},
        // The flags are parsed before any piece is built.
        FailureCase{"flags before pieces", "ttl: [[300]], tcp_flags: [bad], tcp_win_size: [[1]]",
                    "Invalid fingerprint rule format. Bad tcp flag \"bad\" for rule id \"7\""},
        FailureCase{"no ttl", "tcp_flags: [syn], tcp_win_size: [[8192]]", kMissingTtl},
        FailureCase{"empty ttl", "ttl: [], tcp_flags: [syn], tcp_win_size: [[8192]]", kMissingTtl},
        FailureCase{"ttl of an empty list", "ttl: [[]], tcp_flags: [syn], tcp_win_size: [[1]]",
                    kMissingTtl},
        FailureCase{"flat ttl", "ttl: [64, 128], tcp_flags: [syn], tcp_win_size: [[8192]]",
                    kMissingTtl},
        // Every piece is built before the presence checks.
        FailureCase{"bad quirk without ttl", "tcp_flags: [syn], tcp_win_size: [[1]], quirks: [x]",
                    "Invalid fingerprint rule format. Bad quirk \"x\" for rule id \"7\""},
        FailureCase{"bad option without ttl",
                    "tcp_flags: [syn], tcp_win_size: [[1]], tcp_options: [MSS]",
                    "Invalid fingerprint rule format. Bad tcp option \"MSS\" for rule id \"7\""},
        FailureCase{"no tcp flags", "ttl: [[64]], tcp_win_size: [[8192]]", kMissingTcpFlags},
        FailureCase{"tcp flag as a word", "ttl: [[64]], tcp_flags: syn, tcp_win_size: [[8192]]",
                    kMissingTcpFlags},
        FailureCase{"ttl checked before tcp flags", "tcp_win_size: [[8192]]", kMissingTtl},
        FailureCase{"no window size", "ttl: [[64]], tcp_flags: [syn]", kMissingWinSize},
        FailureCase{"flat window size", "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [8192]",
                    kMissingWinSize},
        FailureCase{"tcp flags checked before window size", "ttl: [[64]]", kMissingTcpFlags},
        FailureCase{"payload macro in the padding key",
                    std::string(kSynRule) + ", tcp_payload: 'tcp[padding_offset] == 0'",
                    "Invalid fingerprint rule format. Unable to compile bpf for rule id \"7\". "
                    "Native bpf: \"tcp[padding_offset] == 0\". Expr bpf: \"tcp[padding_offset] "
                    "== 0\""},
        // The filter is taken as written, its macro not expanded, and compiled alone first.
        FailureCase{"filter that does not compile",
                    std::string(kSynRule) + ", filter: 'tcp[payload_offset] == 1'",
                    "Invalid fingerprint rule format. Unable to compile bpf for rule id \"7\". "
                    "Native bpf: \"tcp[payload_offset] == 1\". Expr bpf: \"tcp[payload_offset] "
                    "== 1\""},
        // Joined unchecked, it would make the rule accept every IPv4 frame.
        FailureCase{"filter that escapes its parentheses",
                    std::string(kSynRule) + ", filter: 'ip) or (ip'",
                    "Invalid fingerprint rule format. Unable to compile bpf for rule id \"7\". "
                    "Native bpf: \"ip) or (ip\". Expr bpf: \"ip) or (ip\""},
        // Like the other pieces, the filter is checked before the presence of the keys.
        FailureCase{"bad filter without ttl",
                    "tcp_flags: [syn], tcp_win_size: [[1]], filter: 'tcp['",
                    "Invalid fingerprint rule format. Unable to compile bpf for rule id \"7\". "
                    "Native bpf: \"tcp[\". Expr bpf: \"tcp[\""},
        // The filter language has no 8-byte accessor for a timestamp value.
        FailureCase{"timestamp value", std::string(kSynRule) + ", tcp_options: ['ts=5']",
                    "Invalid fingerprint rule format. Unable to compile bpf-filter for rule id "
                    "\"7\" (bpf-filter: " +
                        BothFrameForms(kTtl64 + " and (" + kWin8192 +
                                       ") and (((tcp[12] >> 4) == 8) and (tcp[20] == 8) and "
                                       "(tcp[22:8] == 5))") +
                        ")"},
        FailureCase{"common keys first", "ttl: [[300]], tcp_flags: [bad], confidence: 0",
                    "Invalid rule format. Invalid rule confidence value \"0\" for rule id "
                    "\"7\""},
        FailureCase{"unknown key", std::string(kSynRule) + ", ttls: [[64]]",
                    "Invalid rule format. Bad rule parameter name \"ttls\" for rule id \"7\""}),
    CaseName);

// Written without RuleStart, because that helper always supplies an asset.
TEST(FingerprintRuleReaderTest, RequiresAnAttribute) {
  FingerprintRuleReader reader;
  EXPECT_EQ(reader.Failure("{id: 4, confidence: 9, " + std::string(kSynRule) + "}"),
            "Invalid rule format. Missing asset parameters for rule id \"4\"");
}

// The number exceeds 32 bits. The error arrives as std::out_of_range and not as a rule format
// message, so callers have to expect this type as well.
TEST(FingerprintRuleReaderTest, NumberConversionErrorsPassThrough) {
  FingerprintRuleReader reader;
  EXPECT_THROW(reader.Rule(kId, "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [[99999999999]]"),
               std::out_of_range);
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Reads complete rules through FingerprintRuleReader and runs their compiled programs over built
 * frames, so a verdict covers the whole path from YAML keys to filter result. Frames come from
 * FrameBuilder chains, and ExpectVerdicts compares RuleAccepts with the verdict listed beside each
 * frame. Refused frames mostly differ from an accepted one in a single detail, which ties a wrong
 * verdict to one piece of the filter.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fingerprint_rule_fixture.h"
#include "support/frame_builder.h"

// Whole rules, read from their keys, run over frames: what the filter text of a rule means on
// untagged and on 802.1Q-tagged frames.
namespace asset_discovery::test {
namespace {

// The expected compile error below spells this id as text, so both have to change together.
constexpr uint32_t kId = 11;

struct FrameCase {
  const char* what;
  Bytes frame;
  bool accepted;
};

void ExpectVerdicts(const FingerprintRule& rule, const std::vector<FrameCase>& frames) {
  SCOPED_TRACE(rule.filterText);
  for (const auto& [what, frame, accepted] : frames) {
    EXPECT_EQ(RuleAccepts(rule, frame), accepted) << what;
  }
}

// A SYN of kSynRule, untagged or behind an 802.1Q tag, with `trailer` behind the datagram.
Bytes Segment(bool tagged, const Bytes& trailer, std::string_view payload = "") {
  FrameBuilder builder = Ethernet().Tcp().Syn().Ttl(64).Window(8192).Payload(payload);
  if (tagged) {
    builder.Vlan(5);
  }
  Bytes frame = builder.Build();
  // Appended after Build(), so the IP total length does not count these bytes and the filter sees
  // them as Ethernet padding.
  frame.insert(frame.end(), trailer.begin(), trailer.end());
  return frame;
}

TEST(FingerprintRuleMatchTest, PaddingTestGivesTaggedAndUntaggedFramesTheSameAnswer) {
  FingerprintRuleReader reader;
  const FingerprintRule rule =
      reader.Rule(kId, std::string(kSynRule) + ", eth_padding: 'ether[padding_offset] == 0xaa'");
  for (const bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "tagged" : "untagged");
    // With 20-byte IP and TCP headers and 4 payload bytes the total length is 44, so padding
    // starts at 14 + 44 = 58 untagged and 18 + 44 = 62 tagged. Offset 58 of the tagged frame is
    // the first payload byte, 0xaa, so a test that ignored the tag would accept the fourth case.
    // Without padding the load runs past the frame, which makes a pcap program reject it. The
    // explicit length 4 keeps the zero bytes in the payload.
    ExpectVerdicts(rule, {
                             {"padding 0xaa 0x00", Segment(tagged, {0xAA, 0x00}), true},
                             {"padding 0x00 0xaa", Segment(tagged, {0x00, 0xAA}), false},
                             {"no padding", Segment(tagged, {}), false},
                             // 0xaa four bytes before the datagram's end.
                             {"payload 0xaa, padding 0",
                              Segment(tagged, {0, 0}, std::string_view("\xAA\0\0\0", 4)), false},
                             {"payload 0xaa, padding 0xaa",
                              Segment(tagged, {0xAA}, std::string_view("\xAA\0\0\0", 4)), true},
                         });
  }
}

TEST(FingerprintRuleMatchTest, FilterKeyStaysInsideItsParentheses) {
  FingerprintRuleReader reader;
  const std::string keys = std::string(kSynRule) + ", filter: ";
  const Bytes syn = Segment(false, {});
  const Bytes otherTtl = Ethernet().Tcp().Syn().Ttl(63).Window(8192).Build();
  const Bytes udp = Ethernet().Udp().Build();

  // Compiled alone first: a text that only compiles inside the joined text is refused.
  for (const std::string filter : {"ip) or (ip", "tcp) or (udp", "ip) or (vlan", "(ip"}) {
    SCOPED_TRACE(filter);
    // Native and expanded text are equal in the message because the filter key is taken as
    // written.
    EXPECT_EQ(reader.Failure(RuleStart(kId) + keys + "'" + filter + "'}"),
              "Invalid fingerprint rule format. Unable to compile bpf for rule id \"11\". Native "
              "bpf: \"" +
                  filter + "\". Expr bpf: \"" + filter + "\"");
  }
  // A filter that compiles alone narrows the rule and never widens it.
  ExpectVerdicts(reader.Rule(kId, keys + "'ip or udp'"), {
                                                             {"the rule's segment", syn, true},
                                                             {"ttl 63", otherTtl, false},
                                                             {"udp", udp, false},
                                                         });
  // The same segment passed with the wider filter above, so this refusal comes from the port test
  // alone.
  ExpectVerdicts(reader.Rule(kId, keys + "'dst port 81'"), {{"port 80", syn, false}});
}

// Rules read from leading-zero numbers match the segments their decimal values describe.
TEST(FingerprintRuleMatchTest, LeadingZeroNumbersOfARuleAreDecimal) {
  // No TTL is set, so the accepted cases rely on the builder's default matching the 64 that the
  // rules below demand.
  auto segment = [](uint16_t mss, uint8_t shift, uint16_t window) {
    return Ethernet()
        .Tcp()
        .Syn()
        .Window(window)
        .TcpOptions(TcpOptionList().Mss(mss).Nop().WindowScale(shift))
        .Build();
  };
  struct RuleCase {
    const char* keys;
    std::vector<FrameCase> frames;
  };
  // Read as octal, 010 would be 8 and accept window 8 * 1460 = 11680, and 01460 would be 816;
  // window 8160 = 10 * 816 leaves the MSS value as the only mismatch there. 08 is no octal number,
  // and a parser stopping at its 0 would accept shift 0. For %08, 8192 leaves no remainder and
  // 8196 leaves 4. The quotes are needed because a plain YAML scalar cannot start with a percent
  // sign.
  const std::vector<RuleCase> rules = {
      {"tcp_win_size: [[mss*010]], tcp_options: [mss=01460, nop, ws=08]",
       {{"mss 1460, ws 8, window 10 mss", segment(1460, 8, 14600), true},
        {"window 8 mss", segment(1460, 8, 11680), false},
        {"mss 816 (octal 1460)", segment(816, 8, 8160), false},
        {"ws 0", segment(1460, 0, 14600), false}}},
      {"tcp_win_size: [['%08']], tcp_options: [mss, nop, ws]",
       {{"window 8192", segment(1460, 8, 8192), true},
        {"window 8196", segment(1460, 8, 8196), false}}},
      {"mtu: [1500], tcp_win_size: [[mtu*02]], tcp_options: [mss, nop, ws]",
       {{"window 3000", segment(1460, 8, 3000), true},
        {"window 1500", segment(1460, 8, 1500), false}}},
  };
  FingerprintRuleReader reader;
  for (const auto& [keys, frames] : rules) {
    SCOPED_TRACE(keys);
    ExpectVerdicts(reader.Rule(kId, std::string("ttl: [[64]], tcp_flags: [syn], ") + keys), frames);
  }
}

// The data offset of a short layout counts the padding word, as the segments on the wire do.
TEST(FingerprintRuleMatchTest, ShortOptionLayoutsMatchTaggedAndUntaggedSegments) {
  FingerprintRuleReader reader;
  const FingerprintRule rule = reader.Rule(kId, std::string(kSynRule) + ", tcp_options: [ws=7]");
  for (const bool tagged : {false, true}) {
    SCOPED_TRACE(tagged ? "tagged" : "untagged");
    auto segment = [tagged](const TcpOptionList& options) {
      FrameBuilder builder = Ethernet().Tcp().Syn().Window(8192).TcpOptions(options);
      if (tagged) {
        builder.Vlan(5);
      }
      return builder.Build();
    };
    // Window scaling takes 3 bytes, padded to 4, so the data offset is 5 + 1 = 6 words. Five raw
    // bytes more make 8 and an offset of 7. A leading nop keeps the offset at 6 but moves the
    // option by one byte, and shift 6 differs in the value alone.
    ExpectVerdicts(rule, {
                             {"ws 7, padded", segment(TcpOptionList().WindowScale(7)), true},
                             {"ws 7, four bytes more",
                              segment(TcpOptionList().WindowScale(7).Raw({0, 0, 0, 0, 0})), false},
                             {"nop, ws 7", segment(TcpOptionList().Nop().WindowScale(7)), false},
                             {"ws 6", segment(TcpOptionList().WindowScale(6)), false},
                         });
  }
}

}  // namespace
}  // namespace asset_discovery::test

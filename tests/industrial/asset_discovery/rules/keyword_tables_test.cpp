/*
 * Pins the words of the rule language and the values they map to. Exact content is checked by a
 * size comparison plus one lookup per expected word, so an added, missing or renumbered entry
 * fails. Other tests cover exact spelling, the combination of flag bits, the BPF macro texts and
 * the first use of the tables from two threads.
 */
#include "rules/keyword_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "rules/rule_area.h"

namespace asset_discovery {
namespace {

// Every table with its size, read through one call of each accessor.
std::vector<std::size_t> ReadAllTableSizes() {
  // The order must match the expected sizes in the test below, which are compared position by
  // position.
  return {RuleKindTable().size(),        RuleParamTable().size(),  HostParamTable().size(),
          HostKeyTable().size(),         HostRoleTable().size(),   AssetParamTable().size(),
          AssetTypeTable().size(),       PortsParamTable().size(), PrefilterParamTable().size(),
          ProtocolLayerTable().size(),   IpFlagTable().size(),     TcpFlagTable().size(),
          TcpOptionTable().size(),       QuirkTable().size(),      EthPaddingMacroTable().size(),
          TcpPayloadMacroTable().size(), RuleAreaTable().size()};
}

// Kept first in the binary so that, run as a whole, the tables are still unbuilt here.
TEST(KeywordTablesTest, FirstUseFromTwoThreadsSeesCompleteTables) {
  const std::vector<std::size_t> expected{4, 26, 5, 4, 2, 10, 2, 2, 3, 8, 3, 6, 6, 5, 1, 1, 3};
  // Neither thread goes on until both have arrived, so their first table accesses overlap as
  // closely as possible.
  std::latch start(2);
  std::vector<std::size_t> first;
  std::vector<std::size_t> second;
  const void* firstTable = nullptr;
  const void* secondTable = nullptr;
  // The two threads write separate variables, and the main thread reads them after the joins, so
  // the test itself adds no data race.
  std::thread one([&] {
    start.arrive_and_wait();
    first = ReadAllTableSizes();
    firstTable = &TcpOptionTable();
  });
  std::thread two([&] {
    start.arrive_and_wait();
    second = ReadAllTableSizes();
    secondTable = &TcpOptionTable();
  });
  one.join();
  two.join();
  EXPECT_EQ(first, expected);
  EXPECT_EQ(second, expected);
  // Equal addresses show that both threads got the same object, not two tables with the same
  // content.
  EXPECT_EQ(firstTable, secondTable);
}

template <typename Enum>
uint32_t Number(Enum value) {
  // The cast works for scoped enums and integers alike, so ExpectExactly can take keyword tables
  // and flag tables.
  return static_cast<uint32_t>(value);
}

// The table holds exactly these words with these numbers.
template <typename Table>
void ExpectExactly(const Table& table, const std::vector<std::pair<std::string, uint32_t>>& words) {
  // Non-fatal, so a wrong size does not hide which word is at fault. Together with the lookups it
  // proves equality, provided the words list has no duplicates.
  EXPECT_EQ(table.size(), words.size());
  for (const auto& [word, number] : words) {
    const auto value = FindKeyword(table, word);
    // ASSERT leaves this helper, not the calling test, and keeps the next line from reading an
    // empty optional.
    ASSERT_TRUE(value.has_value()) << word;
    EXPECT_EQ(Number(*value), number) << word;
  }
}

// Rule parameter numbers come in groups with gaps: 1 to 10, 33 to 37, 65 to 74, and 97. They can
// surface in messages, as the 33 of prefilter does in the common rule reader, so renumbering is
// visible outside the table.
TEST(KeywordTablesTest, RuleKindsAndKeysHaveTheirNumbers) {
  ExpectExactly(
      RuleKindTable(),
      {{"asset_rule", 1}, {"fingerprint_rule", 2}, {"protocol_rule", 3}, {"vendor_rule", 4}});
  ExpectExactly(RuleParamTable(), {{"id", 1},           {"confidence", 2},
                                   {"message", 3},      {"version", 4},
                                   {"ports", 5},        {"host", 6},
                                   {"asset", 7},        {"api_from", 8},
                                   {"api_to", 9},       {"area", 10},
                                   {"prefilter", 33},   {"protocols", 34},
                                   {"ethertype", 35},   {"iptype", 36},
                                   {"llcheader", 37},   {"ip_flags", 65},
                                   {"ttl", 66},         {"mtu", 67},
                                   {"tcp_flags", 68},   {"tcp_win_size", 69},
                                   {"tcp_options", 70}, {"tcp_payload", 71},
                                   {"eth_padding", 72}, {"filter", 73},
                                   {"quirks", 74},      {"vendor_mac_list", 97}});
}

TEST(KeywordTablesTest, OnlyTheTenSharedKeysAreCommon) {
  std::vector<std::string> common;
  for (const auto& [word, param] : RuleParamTable()) {
    // The keys that pass are the ones numbered 1 to 10.
    if (IsCommonRuleParam(param)) {
      common.push_back(word);
    }
  }
  std::sort(common.begin(), common.end());
  EXPECT_EQ(common, (std::vector<std::string>{"api_from", "api_to", "area", "asset", "confidence",
                                              "host", "id", "message", "ports", "version"}));
}

// Words are unique within a table, not across tables: key is 4 for a host but 2 for an asset, and
// description is 4 for an asset but 1 for a prefilter. A lookup in the wrong table can therefore
// succeed with a wrong number.
TEST(KeywordTablesTest, HostAssetPortsAndPrefilterWordsHaveTheirNumbers) {
  ExpectExactly(HostParamTable(),
                {{"type", 1}, {"vendor", 2}, {"role", 3}, {"key", 4}, {"router", 5}});
  ExpectExactly(HostKeyTable(), {{"src_mac", 1}, {"dst_mac", 2}, {"src_ip", 3}, {"dst_ip", 4}});
  ExpectExactly(HostRoleTable(), {{"client", 1}, {"server", 2}});
  ExpectExactly(AssetParamTable(), {{"type", 1},
                                    {"key", 2},
                                    {"pattern", 3},
                                    {"description", 4},
                                    {"param_loc", 5},
                                    {"post_processor", 6},
                                    {"send_to_server", 7},
                                    {"add_to_device", 8},
                                    {"user_visible", 9},
                                    {"sensitive_data", 10}});
  ExpectExactly(AssetTypeTable(), {{"hardware", 1}, {"software", 2}});
  ExpectExactly(PortsParamTable(), {{"src", 1}, {"dst", 2}});
  ExpectExactly(PrefilterParamTable(), {{"description", 1}, {"pattern", 2}, {"flags", 3}});
  // Zero is what a rule that gives nothing leaves behind.
  EXPECT_EQ(Number(HostKey{}), 0u);
  EXPECT_EQ(Number(HostRole{}), 0u);
  EXPECT_EQ(Number(AssetType{}), 0u);
}

TEST(KeywordTablesTest, LayerFlagAndQuirkWordsHaveTheirValues) {
  ExpectExactly(ProtocolLayerTable(), {{"eth", 1},
                                       {"ipv4", 2},
                                       {"tcp", 3},
                                       {"udp", 4},
                                       {"goose", 5},
                                       {"lldp", 6},
                                       {"cdp", 7},
                                       {"llc", 8}});
  // These are single bits that may be joined with |, unlike the protocol layers above, which are
  // counted from 1 to 8.
  ExpectExactly(IpFlagTable(), {{"mf", 0x01}, {"df", 0x02}, {"rs", 0x04}});
  ExpectExactly(
      TcpFlagTable(),
      {{"fin", 0x01}, {"syn", 0x02}, {"rst", 0x04}, {"psh", 0x08}, {"ack", 0x10}, {"urg", 0x20}});
  ExpectExactly(QuirkTable(), {{"id+", 1}, {"id-", 2}, {"seq-", 3}, {"ack+", 4}, {"ack-", 5}});
}

TEST(KeywordTablesTest, FlagBitsCombineIntoMasks) {
  const auto& ip = IpFlagTable();
  EXPECT_EQ(ip.at("mf") | ip.at("df") | ip.at("rs"), 0x07);
  const auto& tcp = TcpFlagTable();
  // 0x02 | 0x10 = 0x12, the flags of a SYN-ACK segment.
  EXPECT_EQ(tcp.at("syn") | tcp.at("ack"), 0x12);
}

TEST(KeywordTablesTest, TcpOptionsCarryKindLengthAndValueSize) {
  struct Case {
    std::string name;
    int kind, length, valueSize;
  };
  // A TCP option's length includes its kind and length bytes, so mss has 4 - 2 = 2 value bytes and
  // ts has 10 - 2 = 8. The eol entry is zero throughout, so a hit must be told from a miss by the
  // optional, not by a zero kind.
  const std::vector<Case> cases{{"nop", 1, 1, 0}, {"mss", 2, 4, 2}, {"ws", 3, 3, 1},
                                {"sok", 4, 2, 1}, {"ts", 8, 10, 8}, {"eol", 0, 0, 0}};
  EXPECT_EQ(TcpOptionTable().size(), cases.size());
  for (const Case& c : cases) {
    const auto info = FindKeyword(TcpOptionTable(), c.name);
    ASSERT_TRUE(info.has_value()) << c.name;
    EXPECT_EQ(info->kind, c.kind) << c.name;
    EXPECT_EQ(info->length, c.length) << c.name;
    EXPECT_EQ(info->valueSize, c.valueSize) << c.name;
  }
}

TEST(KeywordTablesTest, EachMacroTableHoldsOnlyItsOwnMacro) {
  // ip[2:2] reads the IPv4 total length, so adding the 14-byte Ethernet header gives where padding
  // begins: a 40-byte packet gives 54. The tagged form adds 4 more bytes for the VLAN tag. Both
  // use the word padding_offset, so they need separate tables. For TCP, the high half of byte 12
  // counts 32-bit words: 0x50 gives 5 * 4 = 20.
  EXPECT_EQ(EthPaddingMacroTable(), (BpfMacroTable{{"padding_offset", "(14 + ip[2:2])"}}));
  EXPECT_EQ(TaggedEthPaddingMacroTable(), (BpfMacroTable{{"padding_offset", "(18 + ip[2:2])"}}));
  EXPECT_EQ(TcpPayloadMacroTable(), (BpfMacroTable{{"payload_offset", "((tcp[12] >> 4) * 4)"}}));
}

TEST(KeywordTablesTest, OnlyTheExactWordIsFound) {
  struct Miss {
    const char* table;
    std::string_view word;
    bool (*found)(std::string_view);
  };
  const auto kind = [](std::string_view w) { return RuleKindTable().contains(w); };
  const auto param = [](std::string_view w) { return RuleParamTable().contains(w); };
  const auto layer = [](std::string_view w) { return ProtocolLayerTable().contains(w); };
  const auto quirk = [](std::string_view w) { return QuirkTable().contains(w); };
  const auto option = [](std::string_view w) { return TcpOptionTable().contains(w); };
  const auto role = [](std::string_view w) { return HostRoleTable().contains(w); };
  // In the case with a trailing zero byte, the explicit length 11 keeps that byte in the view;
  // without it the view would end at asset_rule and be found.
  const std::vector<Miss> misses{
      {"kind", "Asset_rule", kind},
      {"kind", "ASSET_RULE", kind},
      {"kind", "asset_rule ", kind},
      {"kind", " asset_rule", kind},
      {"kind", "assetrule", kind},
      {"kind", std::string_view("asset_rule\0", 11), kind},
      {"kind", "", kind},
      {"param", "tcp_flag", param},
      {"param", "TTL", param},
      {"param", "ip_type", param},
      {"param", "llc_header", param},
      {"param", "apifrom", param},
      {"layer", "ipv6", layer},
      {"layer", "ip", layer},
      {"layer", "IPv4", layer},
      {"quirk", "id", quirk},
      {"quirk", "id +", quirk},
      {"option", "MSS", option},
      {"option", "mss=1460", option},
      {"role", "server ", role},
  };
  for (const Miss& miss : misses) {
    EXPECT_FALSE(miss.found(miss.word)) << miss.table << " '" << miss.word << "'";
  }
  EXPECT_EQ(FindKeyword(RuleKindTable(), "Protocol_rule"), std::nullopt);
  // The view covers the 13 characters of protocol_rule inside a longer text, so the lookup has to
  // respect the view's length and not run on to a terminator.
  EXPECT_EQ(FindKeyword(RuleKindTable(), std::string_view("protocol_rule_x").substr(0, 13)),
            RuleKind::kProtocol);
}

}  // namespace
}  // namespace asset_discovery

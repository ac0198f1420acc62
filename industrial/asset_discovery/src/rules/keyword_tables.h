#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "rules/rule_vocabulary.h"

namespace asset_discovery {

// Hashes a keyword whole; transparent, so tables are searched with a std::string_view as it is.
struct KeywordHash {
  using is_transparent = void;
  size_t operator()(std::string_view word) const noexcept {
    return std::hash<std::string_view>{}(word);
  }
};

// A keyword table: the exact word (case-sensitive, untrimmed) to its value.
template <typename Value>
using KeywordTable = std::unordered_map<std::string, Value, KeywordHash, std::equal_to<>>;

// A filter macro name to the text that replaces each of its occurrences.
using BpfMacroTable = KeywordTable<std::string>;

// The value of `word` in any table with transparent lookup, or nothing when it is not there.
template <typename Table>
std::optional<typename Table::mapped_type> FindKeyword(const Table& table, std::string_view word) {
  const auto found = table.find(word);
  if (found == table.end()) {
    return std::nullopt;
  }
  return found->second;
}

// Each table is built on its first call and shared, read-only, by the whole process. A miss is
// reported by the caller, which knows the rule and the wording.
const KeywordTable<RuleKind>& RuleKindTable();
const KeywordTable<RuleParam>& RuleParamTable();
const KeywordTable<HostParam>& HostParamTable();
const KeywordTable<HostKey>& HostKeyTable();
const KeywordTable<HostRole>& HostRoleTable();
const KeywordTable<AssetParam>& AssetParamTable();
const KeywordTable<AssetType>& AssetTypeTable();
const KeywordTable<PortsParam>& PortsParamTable();
const KeywordTable<PrefilterParam>& PrefilterParamTable();
const KeywordTable<ProtocolLayer>& ProtocolLayerTable();
const KeywordTable<uint8_t>& IpFlagTable();   // kIpFlag* bits
const KeywordTable<uint8_t>& TcpFlagTable();  // kTcpFlag* bits
const KeywordTable<TcpOptionInfo>& TcpOptionTable();
const KeywordTable<Quirk>& QuirkTable();
const BpfMacroTable& EthPaddingMacroTable();  // for "eth_padding" texts only
// For "eth_padding" texts on frames with one 802.1Q tag, which moves the datagram's end.
const BpfMacroTable& TaggedEthPaddingMacroTable();
const BpfMacroTable& TcpPayloadMacroTable();  // for "tcp_payload" texts only

}  // namespace asset_discovery

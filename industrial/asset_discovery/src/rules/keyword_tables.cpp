/*
 * Holds the vocabulary of the rule files: tables from the words a rule may use to the enumerators
 * and constants the readers work with, and the macros for offsets in packet filters. Separate
 * tables let one word have a different meaning in each place; "type", for example, is a sub-key of
 * both "host" and "asset". Each function builds its table on the first call and returns a
 * reference to that same object afterwards.
 */
#include "rules/keyword_tables.h"

namespace asset_discovery {

const KeywordTable<RuleKind>& RuleKindTable() {
  // A function-local static is initialized once even when several threads make the first call
  // together, and it is ready for callers that run during static initialization.
  static const KeywordTable<RuleKind> table{
      {"asset_rule", RuleKind::kAsset},
      {"fingerprint_rule", RuleKind::kFingerprint},
      {"protocol_rule", RuleKind::kProtocol},
      {"vendor_rule", RuleKind::kVendor},
  };
  return table;
}

// One table serves all rule kinds, so finding a key here does not tell whether the kind being read
// accepts it.
const KeywordTable<RuleParam>& RuleParamTable() {
  static const KeywordTable<RuleParam> table{
      {"id", RuleParam::kId},
      {"confidence", RuleParam::kConfidence},
      {"message", RuleParam::kMessage},
      {"version", RuleParam::kVersion},
      {"ports", RuleParam::kPorts},
      {"host", RuleParam::kHost},
      {"asset", RuleParam::kAsset},
      {"api_from", RuleParam::kApiFrom},
      {"api_to", RuleParam::kApiTo},
      {"area", RuleParam::kArea},
      {"prefilter", RuleParam::kPrefilter},
      {"protocols", RuleParam::kProtocols},
      {"ethertype", RuleParam::kEthertype},
      {"iptype", RuleParam::kIptype},
      {"llcheader", RuleParam::kLlcheader},
      {"ip_flags", RuleParam::kIpFlags},
      {"ttl", RuleParam::kTtl},
      {"mtu", RuleParam::kMtu},
      {"tcp_flags", RuleParam::kTcpFlags},
      {"tcp_win_size", RuleParam::kTcpWinSize},
      {"tcp_options", RuleParam::kTcpOptions},
      {"tcp_payload", RuleParam::kTcpPayload},
      {"eth_padding", RuleParam::kEthPadding},
      {"filter", RuleParam::kFilter},
      {"quirks", RuleParam::kQuirks},
      {"vendor_mac_list", RuleParam::kVendorMacList},
  };
  return table;
}

// A new entry also needs a case in the switch of ReadHostEntry, or the key is recognized and then
// refused as a bad parameter id.
const KeywordTable<HostParam>& HostParamTable() {
  static const KeywordTable<HostParam> table{
      {"type", HostParam::kType}, {"vendor", HostParam::kVendor}, {"role", HostParam::kRole},
      {"key", HostParam::kKey},   {"router", HostParam::kRouter},
  };
  return table;
}

const KeywordTable<HostKey>& HostKeyTable() {
  static const KeywordTable<HostKey> table{
      {"src_mac", HostKey::kSrcMac},
      {"dst_mac", HostKey::kDstMac},
      {"src_ip", HostKey::kSrcIp},
      {"dst_ip", HostKey::kDstIp},
  };
  return table;
}

const KeywordTable<HostRole>& HostRoleTable() {
  static const KeywordTable<HostRole> table{
      {"client", HostRole::kClient},
      {"server", HostRole::kServer},
  };
  return table;
}

// ReadAssetEntry switches over these values, so a new entry needs a case there too.
const KeywordTable<AssetParam>& AssetParamTable() {
  static const KeywordTable<AssetParam> table{
      {"type", AssetParam::kType},
      {"key", AssetParam::kKey},
      {"pattern", AssetParam::kPattern},
      {"description", AssetParam::kDescription},
      {"param_loc", AssetParam::kParamLoc},
      {"post_processor", AssetParam::kPostProcessor},
      {"send_to_server", AssetParam::kSendToServer},
      {"add_to_device", AssetParam::kAddToDevice},
      {"user_visible", AssetParam::kUserVisible},
      {"sensitive_data", AssetParam::kSensitiveData},
  };
  return table;
}

// kNone has no keyword, so a rule cannot ask for it, and CheckAttribute can take it to mean that
// no type was given.
const KeywordTable<AssetType>& AssetTypeTable() {
  static const KeywordTable<AssetType> table{
      {"hardware", AssetType::kHardware},
      {"software", AssetType::kSoftware},
  };
  return table;
}

const KeywordTable<PortsParam>& PortsParamTable() {
  static const KeywordTable<PortsParam> table{
      {"src", PortsParam::kSrc},
      {"dst", PortsParam::kDst},
  };
  return table;
}

const KeywordTable<PrefilterParam>& PrefilterParamTable() {
  static const KeywordTable<PrefilterParam> table{
      {"description", PrefilterParam::kDescription},
      {"pattern", PrefilterParam::kPattern},
      {"flags", PrefilterParam::kFlags},
  };
  return table;
}

const KeywordTable<ProtocolLayer>& ProtocolLayerTable() {
  static const KeywordTable<ProtocolLayer> table{
      {"eth", ProtocolLayer::kEth},     {"ipv4", ProtocolLayer::kIpv4},
      {"tcp", ProtocolLayer::kTcp},     {"udp", ProtocolLayer::kUdp},
      {"goose", ProtocolLayer::kGoose}, {"lldp", ProtocolLayer::kLldp},
      {"cdp", ProtocolLayer::kCdp},     {"llc", ProtocolLayer::kLlc},
  };
  return table;
}

const KeywordTable<uint8_t>& IpFlagTable() {
  static const KeywordTable<uint8_t> table{
      {"mf", kIpFlagMf},
      {"df", kIpFlagDf},
      {"rs", kIpFlagRs},
  };
  return table;
}

// This has the same type as IpFlagTable(), so the compiler does not notice when one is passed in
// place of the other.
const KeywordTable<uint8_t>& TcpFlagTable() {
  static const KeywordTable<uint8_t> table{
      {"fin", kTcpFlagFin}, {"syn", kTcpFlagSyn}, {"rst", kTcpFlagRst},
      {"psh", kTcpFlagPsh}, {"ack", kTcpFlagAck}, {"urg", kTcpFlagUrg},
  };
  return table;
}

const KeywordTable<TcpOptionInfo>& TcpOptionTable() {
  static const KeywordTable<TcpOptionInfo> table{
      {"nop", kTcpOptionNop}, {"mss", kTcpOptionMss}, {"ws", kTcpOptionWs},
      {"sok", kTcpOptionSok}, {"ts", kTcpOptionTs},   {"eol", kTcpOptionEol},
  };
  return table;
}

// The sign belongs to the keyword: "id+" and "id-" are separate entries, and "seq" is listed only
// with a minus.
const KeywordTable<Quirk>& QuirkTable() {
  static const KeywordTable<Quirk> table{
      {"id+", Quirk::kIdPlus},   {"id-", Quirk::kIdMinus},   {"seq-", Quirk::kSeqMinus},
      {"ack+", Quirk::kAckPlus}, {"ack-", Quirk::kAckMinus},
  };
  return table;
}

// For a 40-byte datagram the offset is 14 + 40 = 54, so in a 60-byte frame bytes 54 to 59 are
// padding. The outer parentheses keep the sum together inside a longer expression.
const BpfMacroTable& EthPaddingMacroTable() {
  // The offset of the first byte after the IPv4 datagram: Ethernet header plus total length.
  static const BpfMacroTable table{{"padding_offset", "(14 + ip[2:2])"}};
  return table;
}

// Defines the same macro name as the untagged table, so one filter text can serve both frame
// forms. The 40-byte datagram now ends at 18 + 40 = 58, counted from the start of the frame as
// ether[] does.
const BpfMacroTable& TaggedEthPaddingMacroTable() {
  // Behind "vlan" the filter language shifts ip[] by the 4-byte tag but not ether[].
  static const BpfMacroTable table{{"padding_offset", "(18 + ip[2:2])"}};
  return table;
}

// The upper four bits of byte 12 count 32-bit words. A value of 0x50 gives 5 * 4 = 20, a header
// without options; 0x80 gives 32, which includes 12 bytes of options.
const BpfMacroTable& TcpPayloadMacroTable() {
  // The TCP header length in bytes.
  static const BpfMacroTable table{{"payload_offset", "((tcp[12] >> 4) * 4)"}};
  return table;
}

}  // namespace asset_discovery

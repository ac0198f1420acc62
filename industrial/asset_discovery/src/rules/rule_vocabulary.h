#pragma once

#include <cstdint>

namespace asset_discovery {

// The kind of a rule: the key of each rule in a rule file.
enum class RuleKind : uint32_t {
  kAsset = 1,        // "asset_rule"
  kFingerprint = 2,  // "fingerprint_rule"
  kProtocol = 3,     // "protocol_rule": an asset rule whose descriptions are protocol-stack keys
  kVendor = 4,       // "vendor_rule"
};

// The keys of a rule map, numbered in blocks of 32, one block per rule kind. 0, 11 to 32, 38 to
// 64, 75 to 96 and above 97 name no key.
enum class RuleParam : uint32_t {
  // Keys every rule kind shares, read by the common rule reader.
  kId = 1,
  kConfidence = 2,
  kMessage = 3,
  kVersion = 4,
  kPorts = 5,
  kHost = 6,
  kAsset = 7,
  kApiFrom = 8,
  kApiTo = 9,
  kArea = 10,
  // Asset and protocol rules.
  kPrefilter = 33,
  kProtocols = 34,
  kEthertype = 35,
  kIptype = 36,
  kLlcheader = 37,
  // Fingerprint rules.
  kIpFlags = 65,
  kTtl = 66,
  kMtu = 67,
  kTcpFlags = 68,
  kTcpWinSize = 69,
  kTcpOptions = 70,
  kTcpPayload = 71,
  kEthPadding = 72,
  kFilter = 73,
  kQuirks = 74,
  // Vendor rules.
  kVendorMacList = 97,
};

// Keys numbered below 32 belong to every rule kind; the others to the reader of one kind.
constexpr bool IsCommonRuleParam(RuleParam param) {
  return static_cast<uint32_t>(param) < 32;
}

// Sub-keys of a rule's "host" map.
enum class HostParam : uint32_t {
  kType = 1,
  kVendor = 2,
  kRole = 3,
  kKey = 4,
  kRouter = 5,
};

// The packet address that names the host a rule hit reports on.
enum class HostKey : uint32_t {
  kNone = 0,  // the rule gives no key
  kSrcMac = 1,
  kDstMac = 2,
  kSrcIp = 3,
  kDstIp = 4,
};

enum class HostRole : uint32_t {
  kNone = 0,  // the rule gives no role
  kClient = 1,
  kServer = 2,
};

// Sub-keys of one "asset" map of a rule.
enum class AssetParam : uint32_t {
  kType = 1,
  kKey = 2,
  kPattern = 3,
  kDescription = 4,
  kParamLoc = 5,
  kPostProcessor = 6,
  kSendToServer = 7,
  kAddToDevice = 8,
  kUserVisible = 9,
  kSensitiveData = 10,
};

enum class AssetType : uint32_t {
  kNone = 0,  // the attribute gives no type
  kHardware = 1,
  kSoftware = 2,
};

// Sub-keys of a rule's "ports" map: which port set the listed ports go into.
enum class PortsParam : uint32_t {
  kSrc = 1,
  kDst = 2,
};

// Sub-keys of an asset rule's "prefilter" map.
enum class PrefilterParam : uint32_t {
  kDescription = 1,
  kPattern = 2,
  kFlags = 3,
};

// Protocol layers of an asset rule's "protocols" list; numbered like the frame classes, whose
// pattern databases they select.
enum class ProtocolLayer : uint16_t {
  kEth = 1,
  kIpv4 = 2,
  kTcp = 3,
  kUdp = 4,
  kGoose = 5,
  kLldp = 6,
  kCdp = 7,
  kLlc = 8,
};

// Bits of the IPv4 header's three flags, as a fingerprint rule's "ip_flags" ORs them.
inline constexpr uint8_t kIpFlagMf = 0x01;  // more fragments
inline constexpr uint8_t kIpFlagDf = 0x02;  // don't fragment
inline constexpr uint8_t kIpFlagRs = 0x04;  // the reserved bit

// Bits of the TCP header's flag byte, as a fingerprint rule's "tcp_flags" ORs them.
inline constexpr uint8_t kTcpFlagFin = 0x01;
inline constexpr uint8_t kTcpFlagSyn = 0x02;
inline constexpr uint8_t kTcpFlagRst = 0x04;
inline constexpr uint8_t kTcpFlagPsh = 0x08;
inline constexpr uint8_t kTcpFlagAck = 0x10;
inline constexpr uint8_t kTcpFlagUrg = 0x20;

// What the filter builder needs of a TCP option: its kind number, the length by which it steps to
// the next option, and how many value bytes a test reads, starting 2 bytes into the option.
struct TcpOptionInfo {
  uint8_t kind;
  uint8_t length;
  uint8_t valueSize;

  friend bool operator==(const TcpOptionInfo&, const TcpOptionInfo&) = default;
};

inline constexpr TcpOptionInfo kTcpOptionEol{0, 0, 0};  // length 0: the padding is counted apart
inline constexpr TcpOptionInfo kTcpOptionNop{1, 1, 0};
inline constexpr TcpOptionInfo kTcpOptionMss{2, 4, 2};
inline constexpr TcpOptionInfo kTcpOptionWs{3, 3, 1};
inline constexpr TcpOptionInfo kTcpOptionSok{4, 2, 1};  // reads one byte though it has no value
inline constexpr TcpOptionInfo kTcpOptionTs{8, 10, 8};

// Header quirks a fingerprint rule may ask for.
enum class Quirk : uint32_t {
  kIdPlus = 1,    // "id+"
  kIdMinus = 2,   // "id-"
  kSeqMinus = 3,  // "seq-"
  kAckPlus = 4,   // "ack+"
  kAckMinus = 5,  // "ack-"
};

}  // namespace asset_discovery

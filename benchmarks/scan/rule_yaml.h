#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The rule records of the generated scan-benchmark rule set, written as rule-file YAML.
namespace asset_discovery::bench {

// `text` as a single-quoted YAML scalar: backslashes stay literal, quotes are doubled.
std::string YamlQuoted(std::string_view text);

struct AttributeSpec {
  std::string type = "software";  // hardware or software
  std::string key;
  std::string pattern;  // a pattern or a description, not both
  std::string description;
  std::string postProcessor;
  std::string paramLoc;
};

struct HostSpec {
  std::string key;  // src_ip, dst_ip, src_mac, dst_mac; empty: not written
  std::string role;
  std::string type;
  std::string vendor;
};

struct PrefilterSpec {
  std::string pattern;
  std::string flags;  // Hyperscan flag letters; empty: none
};

// An asset rule, or a protocol rule whose description attributes name protocol-stack keys.
struct AssetRuleSpec {
  bool protocolRule = false;
  uint32_t id = 0;
  uint32_t confidence = 70;
  std::string message;
  std::vector<std::string> protocols;
  std::string srcPorts;  // flow text of the rule files, for example "[[80], [8080]]"
  std::string dstPorts;
  HostSpec host;
  std::vector<PrefilterSpec> prefilters;  // none: a port-only rule
  std::vector<AttributeSpec> assets;
  std::optional<uint16_t> etherType;
  std::optional<uint8_t> ipType;
  std::string llcHeader;  // "0x" and 6 or 8 hexadecimal digits; empty: none
};

std::string AssetRuleYaml(const AssetRuleSpec& rule);

// `text` with every character but letters, digits and blanks escaped by a backslash, for
// patterns that must match it literally.
std::string RegexEscape(std::string_view text);

// The attribute a description (a localization text) gives.
AttributeSpec Described(std::string key, std::string description, std::string type = "software");
// The attribute each capture group of `pattern` gives, rewritten by `postProcessor`.
AttributeSpec Captured(std::string key, std::string pattern, std::string postProcessor = {},
                       std::string type = "software");

// A pattern rule on `protocols`; ids are given when the set is complete.
AssetRuleSpec PatternRule(std::string message, std::vector<std::string> protocols, HostSpec host,
                          std::string pattern, std::string flags = {});

// A protocol rule naming the protocol-stack key `stackKey`.
AssetRuleSpec ProtocolRule(std::string stackKey, std::vector<std::string> protocols,
                           std::string pattern, std::string flags, std::string ports = {});

// A TCP/IP stack feature set of SYN or SYN+ACK segments.
struct FingerprintSpec {
  uint32_t id = 0;
  std::string message;
  std::string os;  // the AssetKey_Os description
  std::string hostType;
  std::vector<std::string> ipFlags;
  std::vector<std::string> tcpFlags;
  std::string ttl;      // flow text, for example "[[33, 64]]"
  std::string winSize;  // flow text of texts, for example "[[mss*10], [29200]]"
  std::vector<std::string> tcpOptions;
  std::vector<std::string> quirks;
  std::string mtu;  // flow text; empty: none
};

std::string FingerprintRuleYaml(const FingerprintSpec& rule);

}  // namespace asset_discovery::bench

/*
 * Turns the YAML map of one rule into a validated AssetRule, and later swaps description ids in
 * its attributes for protocol-stack ids. CreateAssetRule walks the keys in document order: shared
 * keys fill a CommonRule, the rest fill an AssetRuleParts, and the rule is put together only after
 * the checks on both have passed. Syntax errors are thrown where a key is read, whereas conditions
 * that span several keys wait until the whole map has been seen. ReplaceProtocolStackIds is a
 * separate, later step, since it needs a filled localization index and stack table.
 */
#include "asset/asset_rules.h"

#include <fmt/format.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "common/asset_exception.h"
#include "common/ethernet_header.h"
#include "common/hex_digit.h"
#include "rules/keyword_tables.h"
#include "rules/null_scalar.h"
#include "rules/rule_common.h"

namespace asset_discovery::AssetRules {

namespace {

constexpr uint16_t kEtherTypeIpv6 = 0x86DD;

// Everything a rule's own keys add to its common part while the rule map is read.
struct AssetRuleParts {
  PrefilterList prefilters;
  ProtocolLayerSet protocols;
  std::optional<uint16_t> etherType;
  std::optional<uint8_t> ipType;
  std::optional<LlcHeader> llcHeader;
};

// Letters are case-sensitive, so 's' and 'S' are not the same: the latter yields nullopt, which
// ParsePatternFlags turns into an exception.
std::optional<uint32_t> FlagOfLetter(char letter) {
  switch (letter) {
    case 'i':
      return HS_FLAG_CASELESS;
    case 's':
      return HS_FLAG_DOTALL;
    case 'm':
      return HS_FLAG_MULTILINE;
    case 'H':
      return HS_FLAG_SINGLEMATCH;
    case 'V':
      return HS_FLAG_ALLOWEMPTY;
    case '8':
      return HS_FLAG_UTF8;
    case 'W':
      return HS_FLAG_UCP;
    default:
      return std::nullopt;
  }
}

// "0x" and 6 or 8 hexadecimal digits, not all 0: 3 or 4 header bytes in the order written.
std::optional<LlcHeader> ParseLlcHeader(YamlNode value) {
  // The numeric read comes first and turns away a value of zero, so a header made up of zero bytes
  // cannot be used as a condition.
  if (ReadNodeValue<uint32_t>(value, {}) == 0) {
    return std::nullopt;
  }
  const std::string text = ReadNodeValue<std::string>(value, {});
  // The sizes include the "0x" prefix: 8 characters give 3 bytes and 10 give 4. An upper-case "0X"
  // is refused.
  if ((text.size() != 8 && text.size() != 10) || !text.starts_with("0x")) {
    return std::nullopt;
  }
  std::array<uint8_t, 4> bytes{};
  const std::size_t length = (text.size() - 2) / 2;
  for (std::size_t i = 0; i < length; ++i) {
    // Digit pairs start after the prefix: for i = 1 the high digit is text[4] and the low one
    // text[5].
    const std::optional<uint8_t> high = HexDigitValue(text[2 + 2 * i]);
    const std::optional<uint8_t> low = HexDigitValue(text[3 + 2 * i]);
    if (!high || !low) {
      return std::nullopt;
    }
    bytes[i] = static_cast<uint8_t>(*high << 4 | *low);
  }
  LlcHeader header;
  // The four bytes are copied whole, with the unused one left at 0, so the scanner can compare a
  // single word. On a little-endian host "0xAAAA03" becomes the bytes AA AA 03 00 and thus
  // 0x0003AAAA, which is how MeetsLlcCondition packs the packet's bytes.
  std::memcpy(&header.llcBytes, bytes.data(), bytes.size());
  header.llcLength = length;
  return header;
}

// An empty map is refused here; the keys inside it are checked by ParsePrefilter, which adds to
// the entries already gathered instead of replacing them.
void ReadPrefilter(uint32_t ruleId, YamlNode value, AssetRuleParts& parts) {
  const auto entries = ReadNodeValue<YamlTextMap>(value, {});
  if (entries.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset rule prefilter param syntax error for rule id \"{}\"", ruleId));
  }
  ParsePrefilter(ruleId, entries, parts.prefilters);
}

void ReadProtocols(uint32_t ruleId, YamlNode value, AssetRuleParts& parts) {
  const auto names = ReadNodeValue<YamlTextList>(value, {});
  if (names.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset rule protocols param syntax error for rule id \"{}\"", ruleId));
  }
  ParseProtocols(ruleId, names, parts.protocols);
}

void ReadEtherType(uint32_t ruleId, YamlNode value, AssetRuleParts& parts) {
  const auto etherType = ReadNodeValue<uint16_t>(value, {});
  // Zero doubles as the mark of an unusable value, because the read falls back to a
  // value-initialized result. An EtherType of 0 therefore cannot be a condition.
  if (etherType == 0) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset rule ethertype param syntax error for rule id \"{}\"", ruleId));
  }
  parts.etherType = etherType;
}

void ReadIpType(uint32_t ruleId, YamlNode value, AssetRuleParts& parts) {
  const auto ipType = ReadNodeValue<uint8_t>(value, {});
  // As with the EtherType, 0 means failure here, so IP protocol number 0 cannot be asked for.
  if (ipType == 0) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset rule iptype param syntax error for rule id \"{}\"", ruleId));
  }
  parts.ipType = ipType;
}

void ReadLlcHeader(uint32_t ruleId, YamlNode value, AssetRuleParts& parts) {
  auto header = ParseLlcHeader(value);
  if (!header) {
    throw AssetException(
        fmt::format("Invalid rule format. Asset rule LLC header param syntax error, only 3 or 4 "
                    "bytes allowed by hexfor rule id \"{}\"",
                    ruleId));
  }
  parts.llcHeader = header;
}

// Routes one key of the rule map to its reader. The name has to be a known keyword first; the
// shared keys then go to the common reader, and the switch handles what belongs to asset rules
// alone. A keyword that is in the table but fits neither group ends in the default branch and
// throws.
void ReadRuleParam(CommonRule& common, AssetRuleParts& parts, YamlNode child,
                   LocalizationIndex& localizationIndex) {
  const std::string_view name = child.Key();
  const auto param = FindKeyword(RuleParamTable(), name);
  if (!param) {
    throw AssetException(
        fmt::format("Invalid rule format. Bad asset rule parameter name {}\" for rule id \"{}\"",
                    name, common.id));
  }
  if (IsCommonRuleParam(*param)) {
    ReadCommonRuleParam(common, *param, child, localizationIndex);
    return;
  }
  switch (*param) {
    case RuleParam::kPrefilter:
      return ReadPrefilter(common.id, child, parts);
    case RuleParam::kProtocols:
      return ReadProtocols(common.id, child, parts);
    case RuleParam::kEthertype:
      return ReadEtherType(common.id, child, parts);
    case RuleParam::kIptype:
      return ReadIpType(common.id, child, parts);
    case RuleParam::kLlcheader:
      return ReadLlcHeader(common.id, child, parts);
    default:
      throw AssetException(
          fmt::format("Invalid rule format. Unknown asset rule param id \"{}\" for rule id \"{}\"",
                      static_cast<uint32_t>(*param), common.id));
  }
}

// The checks of a whole rule that its common part does not make.
void ValidateAssetParts(const CommonRule& common, const AssetRuleParts& parts) {
  // Protocols are mandatory because they select the payload classes in which the rule is looked
  // for.
  if (parts.protocols.empty()) {
    throw AssetException(
        fmt::format("Invalid rule format. Missing protocols for rule id \"{}\"", common.id));
  }
  const bool hasLlc = parts.protocols.contains(ProtocolLayer::kLlc);
  // Without a prefilter the ports are all that can find the rule, so at least one port list must
  // be filled. An llc rule is refused even when it has ports: protocols {llc} with source port 80
  // passes the first test and fails the second.
  if (parts.prefilters.empty()) {
    if (!hasLlc && common.src_ports.empty() && common.dst_ports.empty()) {
      throw AssetException(fmt::format(
          "Invalid rule file format. Missing ports or prefilter for rule id \"{}\"", common.id));
    }
    if (hasLlc) {
      throw AssetException(fmt::format(
          "Invalid rule file format. Missing prefilter for llc protocolfor rule id \"{}\"",
          common.id));
    }
  }
  // An IP protocol number exists only in IP packets, so EtherType 0x0806 together with IP type 6
  // is refused, while 0x86DD with 6 is accepted. An IP type without an EtherType passes.
  if (parts.ipType && parts.etherType && *parts.etherType != kEtherTypeIpv4 &&
      *parts.etherType != kEtherTypeIpv6) {
    throw AssetException(
        fmt::format("Invalid rule file format. EtherType and IpType are both set and incompatible "
                    "for rule id \"{}\"",
                    common.id));
  }
  // The dependency runs one way: an LLC header needs the llc protocol, but an llc rule may do
  // without a header.
  if (parts.llcHeader && !hasLlc) {
    throw AssetException(fmt::format(
        "Invalid rule format. Missing protocol llc for rule id \"{}\", when using llcheader filter",
        common.id));
  }
}

}  // namespace

AssetRule CreateAssetRule(YamlNode ruleNode, LocalizationIndex& localizationIndex,
                          component_framework::ITracer* tracer) {
  CommonRule common(tracer);
  AssetRuleParts parts;
  for (const YamlNode child : ruleNode) {
    ReadRuleParam(common, parts, child, localizationIndex);
  }
  // Validation has to follow the loop, since keys may come in any order and a missing one shows
  // only at the end. The common part is checked first, so its errors take precedence over those of
  // ValidateAssetParts.
  common.Validate(RuleRequirement::kAttributes);
  ValidateAssetParts(common, parts);

  AssetRule rule(tracer);
  // The parts are moved only now that nothing further can reject the rule; `common` and `parts`
  // must not be read after this.
  rule.common = std::move(common);
  rule.prefilters = std::move(parts.prefilters);
  rule.protocols = std::move(parts.protocols);
  rule.etherType = parts.etherType;
  rule.ipType = parts.ipType;
  rule.llcHeader = parts.llcHeader;
  return rule;
}

void ParsePrefilter(uint32_t ruleId, const YamlTextMap& entries, PrefilterList& prefilters) {
  PrefilterEntry entry;
  for (const auto& [name, value] : entries) {
    // This precedes the name lookup, so an unknown key with a null value is reported as lacking a
    // value, not as a bad name.
    if (IsNullScalar(value)) {
      throw AssetException(fmt::format(
          "Invalid asset rule format. Asset prefilter value not specified for \"{}\" for rule id "
          "\"{}\"",
          name, ruleId));
    }
    const auto param = FindKeyword(PrefilterParamTable(), name);
    if (!param) {
      throw AssetException(fmt::format(
          "Invalid asset rule format. Bad asset prefilter parameter name \"{}\" for rule id \"{}\"",
          name, ruleId));
    }
    switch (*param) {
      case PrefilterParam::kDescription:
        entry.description = value;
        break;
      case PrefilterParam::kPattern:
        entry.pattern = value;
        break;
      case PrefilterParam::kFlags:
        // The letters are added to the entry's default, so HS_FLAG_SINGLEMATCH stays set whatever
        // is written: "is" gives SINGLEMATCH, CASELESS and DOTALL together.
        ParsePatternFlags(value, 0, entry.flags);
        break;
    }
  }
  // Checked after the loop because the pattern may come after the other keys; a map with flags or
  // a description alone fails here.
  if (entry.pattern.empty()) {
    throw AssetException(fmt::format(
        "Invalid asset rule format. Asset prefilter pattern not specified for rule id \"{}\"",
        ruleId));
  }
  // When an equal entry is present the insert does nothing, so the earlier description is the one
  // that stays.
  prefilters.insert(std::move(entry));
}

// `flags` is updated as the letters are read, so a throw leaves the flags of the earlier letters
// set. Empty text adds `baseFlags` alone.
void ParsePatternFlags(std::string_view text, uint32_t baseFlags, uint32_t& flags) {
  flags |= baseFlags;
  for (const char letter : text) {
    if (letter == '\r') {
      continue;
    }
    const auto flag = FlagOfLetter(letter);
    if (!flag) {
      throw AssetException(
          fmt::format("Invalid asset rule format. Unsupported flag \"{}\"", letter));
    }
    flags |= *flag;
  }
}

void ParseProtocols(uint32_t ruleId, const YamlTextList& names, ProtocolLayerSet& protocols) {
  for (const std::string& name : names) {
    const auto layer = FindKeyword(ProtocolLayerTable(), name);
    if (!layer) {
      throw AssetException(
          fmt::format("Invalid rule format. Bad protocol \"{}\" for rule id \"{}\"", name, ruleId));
    }
    // The set absorbs repeated names. Layers inserted before a bad name stay in `protocols`, which
    // CreateAssetRule discards when the exception passes through it.
    protocols.insert(*layer);
  }
}

bool ReplaceProtocolStackIds(AssetRule& rule, const ProtocolStackTable& protocolStackTable,
                             const LocalizationIndex& localizationIndex) {
  // An empty table is an error of its own and throws, unlike a single missing text, which only
  // makes the function return false.
  if (protocolStackTable.empty()) {
    throw AssetException(
        fmt::format("Unable to find and replace protocol stack id for rule id \"{}\". Protocol "
                    "Stack ID Table is empty",
                    rule.common.id));
  }
  AssetAttributeList& attributes = rule.common.attributes;
  for (std::size_t position = 0; position < attributes.size(); ++position) {
    // The uint32_t alternative marks a description id; attributes that hold a protocol id or a
    // pattern are passed over unchanged.
    const auto* descriptionId = std::get_if<uint32_t>(&attributes[position].value);
    if (descriptionId == nullptr) {
      continue;
    }
    const std::string& key = GetLocalizationKey(rule.common.id, *descriptionId, localizationIndex);
    const auto found = protocolStackTable.find(key);
    if (found == protocolStackTable.end()) {
      return false;
    }
    // The alternative is named by its index because the variant holds two integer types, and
    // choosing the wrong one would leave the value looking like a description id.
    attributes.ReplaceValue(position, AttributeValue(std::in_place_index<0>, found->second));
  }
  return true;
}

}  // namespace asset_discovery::AssetRules

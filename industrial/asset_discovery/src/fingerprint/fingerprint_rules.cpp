#include "fingerprint/fingerprint_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "fingerprint/bpf_compiler.h"
#include "fingerprint/bpf_filter_builder.h"
#include "fingerprint/fingerprint_error.h"
#include "rules/keyword_tables.h"
#include "rules/rule_common.h"

namespace asset_discovery::FingerprintRules {

namespace {

// The fingerprint keys of a rule map as read, before any check.
struct FingerprintParams {
  explicit FingerprintParams(YamlNode rule)
      : ipFlags(ReadNodeValue<YamlTextList>(rule, "ip_flags")),
        ttl(ReadNodeValue<YamlIntMatrix>(rule, "ttl")),
        mtu(ReadNodeValue<YamlIntList>(rule, "mtu")),
        tcpFlags(ReadNodeValue<YamlTextList>(rule, "tcp_flags")),
        tcpWinSize(ReadNodeValue<YamlTextMatrix>(rule, "tcp_win_size")),
        tcpOptions(ReadNodeValue<YamlTextList>(rule, "tcp_options")),
        quirks(ReadNodeValue<YamlTextList>(rule, "quirks")),
        ethPadding(ReadNodeValue<std::string>(rule, "eth_padding")),
        tcpPayload(ReadNodeValue<std::string>(rule, "tcp_payload")),
        filter(ReadNodeValue<std::string>(rule, "filter")) {}

  YamlTextList ipFlags;
  YamlIntMatrix ttl;
  YamlIntList mtu;
  YamlTextList tcpFlags;
  YamlTextMatrix tcpWinSize;
  YamlTextList tcpOptions;
  YamlTextList quirks;
  std::string ethPadding;
  std::string tcpPayload;
  std::string filter;
};

template <typename Table>
uint8_t ParseFlags(uint32_t id, const YamlTextList& words, const Table& table,
                   std::string_view kind) {
  uint8_t mask = 0;
  for (const std::string& word : words) {
    const auto bit = FindKeyword(table, word);
    if (!bit) {
      ThrowAssetException("Invalid fingerprint rule format. Bad {} flag \"{}\" for rule id \"{}\"",
                          kind, word, id);
    }
    mask |= *bit;
  }
  return mask;
}

void CheckPresence(uint32_t id, const std::string& ttlPiece, const FingerprintParams& params) {
  if (ttlPiece.empty()) {
    ThrowAssetException("Invalid fingerprint rule format. Missing ttl for rule id \"{}\"", id);
  }
  if (params.tcpFlags.empty()) {
    ThrowAssetException("Invalid fingerprint rule format. Missing tcp flags for rule id \"{}\"",
                        id);
  }
  if (params.tcpWinSize.empty()) {
    ThrowAssetException("Invalid fingerprint rule format. Missing tcp win size for rule id \"{}\"",
                        id);
  }
}

// The keywords of the filter language that move the header offsets of everything after them
// (libpcap 1.10; "lane" also does, but compiles only for ATM, and behind "mpls" or "pppoes" the
// frame forms' own "vlan" does not compile). Keywords are lower case and case-sensitive; a longer
// word holding one ("vlan1") is counted too, which costs only speed.
bool MovesLaterHeaderOffsets(std::string_view text) {
  constexpr std::array<std::string_view, 4> kKeywords{"vlan", "mpls", "pppoes", "geneve"};
  return std::any_of(kKeywords.begin(), kKeywords.end(), [text](std::string_view keyword) {
    return text.find(keyword) != std::string_view::npos;
  });
}

// Every piece in its place in the joined text, then the features on untagged and on 802.1Q
// tagged frames alike (the filter language shifts the header offsets behind "vlan"; the padding,
// measured from the frame's start, gets its own text for each). The options piece is one of the
// joined conditions, so its data offset holds for the whole text, unless a piece moves the
// offsets of what follows it: then `dataOffset` is 0.
std::string BuildFilterText(uint32_t id, uint8_t ipMask, uint8_t tcpMask,
                            const FingerprintParams& params, int& dataOffset) {
  const std::string ttlPiece = CompileTtl(id, params.ttl);
  const std::string winSizePiece =
      CompileWinSize(id, params.tcpWinSize, params.tcpOptions, params.mtu);
  TcpOptionLayout options = CompileTcpOptions(id, params.tcpOptions);
  const std::string optionsPiece = std::move(options.filter);
  dataOffset = options.dataOffset;
  const std::string quirksPiece = CompileQuirks(id, ipMask, tcpMask, params.quirks);
  const std::string payloadPiece = ExpandBpfMacros(id, params.tcpPayload, TcpPayloadMacroTable());
  const std::string paddingPiece = ExpandBpfMacros(id, params.ethPadding, EthPaddingMacroTable());
  const std::string taggedPaddingPiece =
      ExpandBpfMacros(id, params.ethPadding, TaggedEthPaddingMacroTable());
  // Alone, so that a text such as "ip) or (ip" cannot reach out of its parentheses.
  ValidateBpf(id, params.filter, params.filter);
  CheckPresence(id, ttlPiece, params);

  auto join = [&](const std::string& padding) {
    std::string joined;
    for (const std::string* piece : {&ttlPiece, &winSizePiece, &optionsPiece, &quirksPiece,
                                     &payloadPiece, &padding, &params.filter}) {
      JoinFilters(joined, *piece);
    }
    return joined;
  };
  const std::string untagged = join(paddingPiece);
  const std::string tagged = join(taggedPaddingPiece);
  if (MovesLaterHeaderOffsets(untagged) || MovesLaterHeaderOffsets(tagged)) {
    dataOffset = 0;
  }
  return fmt::format("(ip and ({0})) or (vlan and ({1}))", untagged, tagged);
}

}  // namespace

FingerprintRule CreateFingerprintRule(YamlNode ruleNode, LocalizationIndex& index,
                                      component_framework::ITracer* tracer) {
  CommonRule common = ReadCommonRule(ruleNode, RuleRequirement::kAttributes, index, tracer);
  const uint32_t id = common.id;
  const FingerprintParams params(ruleNode);
  const uint8_t ipMask = ParseIpFlags(id, params.ipFlags);
  const uint8_t tcpMask = ParseTcpFlags(id, params.tcpFlags);
  int dataOffset = 0;
  std::string filterText = BuildFilterText(id, ipMask, tcpMask, params, dataOffset);

  BpfProgram program;
  if (!CompileBpf(filterText, program)) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Unable to compile bpf-filter for rule id \"{}\" "
        "(bpf-filter: {})",
        id, filterText);
  }
  const FingerprintKey key(ipMask, tcpMask, !params.tcpOptions.empty());
  // An offset beyond the 4-bit field is never met: no segment can pass such a rule.
  const auto requiredOffset = static_cast<uint8_t>(std::min(dataOffset, int{UINT8_MAX}));
  return FingerprintRule(std::move(common), std::move(filterText), key, std::move(program),
                         requiredOffset);
}

uint8_t ParseIpFlags(uint32_t id, const YamlTextList& words) {
  return ParseFlags(id, words, IpFlagTable(), "ip");
}

uint8_t ParseTcpFlags(uint32_t id, const YamlTextList& words) {
  return ParseFlags(id, words, TcpFlagTable(), "tcp");
}

}  // namespace asset_discovery::FingerprintRules

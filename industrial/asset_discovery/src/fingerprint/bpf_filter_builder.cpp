#include "fingerprint/bpf_filter_builder.h"

#include <fmt/format.h>
#include <boost/algorithm/string/replace.hpp>

#include <iterator>

#include "fingerprint/bpf_compiler.h"
#include "fingerprint/fingerprint_error.h"
#include "rules/rule_vocabulary.h"

namespace asset_discovery::FingerprintRules {

namespace {

// The header test of one quirk, refusing it when the rule's flags contradict it.
const char* QuirkTest(uint32_t id, const std::string& word, Quirk quirk, uint8_t ipFlagMask,
                      uint8_t tcpFlagMask) {
  const bool dontFragment = (ipFlagMask & kIpFlagDf) != 0;
  const bool ack = (tcpFlagMask & kTcpFlagAck) != 0;
  switch (quirk) {
    case Quirk::kIdPlus:
      if (!dontFragment) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Missing ip flag \"df\" for quirk \"{}\" for rule id "
            "\"{}\"",
            word, id);
      }
      return "ip[4:2] != 0";
    case Quirk::kIdMinus:
      if (dontFragment) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Ip flag \"df\" can't be used for quirk \"{}\" for "
            "rule id \"{}\"",
            word, id);
      }
      return "ip[4:2] == 0";
    case Quirk::kSeqMinus:
      return "tcp[4:4] == 0";
    case Quirk::kAckPlus:
      if (ack) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Tcp flag \"ack\" can't be used for quirk \"{}\" for "
            "rule id \"{}\"",
            word, id);
      }
      return "tcp[8:4] != 0";
    case Quirk::kAckMinus:
      if (!ack) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Missing tcp flag \"ack\" for quirk \"{}\" for rule "
            "id \"{}\"",
            word, id);
      }
      return "tcp[8:4] == 0";
  }
  ThrowAssetException("Invalid fingerprint rule format. Bad quirk \"{}\" for rule id \"{}\"", word,
                      id);
}

}  // namespace

std::string CompileQuirks(uint32_t id, uint8_t ipFlagMask, uint8_t tcpFlagMask,
                          const YamlTextList& quirks) {
  std::string tests;
  for (const std::string& word : quirks) {
    const auto quirk = FindKeyword(QuirkTable(), word);
    if (!quirk) {
      ThrowAssetException("Invalid fingerprint rule format. Bad quirk \"{}\" for rule id \"{}\"",
                          word, id);
    }
    const char* test = QuirkTest(id, word, *quirk, ipFlagMask, tcpFlagMask);
    fmt::format_to(std::back_inserter(tests), "{0}{1})", tests.empty() ? "(" : " and (", test);
  }
  return tests;
}

std::string ExpandBpfMacros(uint32_t id, const std::string& text, const BpfMacroTable& macros) {
  std::string result = text;
  if (result.empty()) {
    return result;
  }
  for (const auto& [name, replacement] : macros) {
    boost::algorithm::replace_all(result, name, replacement);
    ValidateBpf(id, result, text);
  }
  return result;
}

void ValidateBpf(uint32_t id, const std::string& expanded, const std::string& written) {
  if (expanded.empty()) {
    return;
  }
  BpfProgram program;  // freed again at once: only the compilation counts
  if (!CompileBpf(expanded, program)) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Unable to compile bpf for rule id \"{}\". Native bpf: "
        "\"{}\". Expr bpf: \"{}\"",
        id, expanded, written);
  }
}

void JoinFilters(std::string& joined, const std::string& piece) {
  if (joined.empty()) {
    joined += piece;
  } else if (!piece.empty()) {
    joined += " and (";
    joined += piece;
    joined += ')';
  }
}

}  // namespace asset_discovery::FingerprintRules

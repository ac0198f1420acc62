#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "support/frame_builder.h"
#include "support/recording_callback.h"

// Payloads that make an attribute pattern's search backtrack until the frame's pattern budget is
// spent, with the rules around the failing one that show what a frame still reports.
namespace asset_discovery::test {

constexpr int32_t kScanFailure = static_cast<int32_t>(0x8000004Bu);
// Prints as 1.2 in the trace lines.
constexpr uint64_t kHostileTimestampUs = 1'000'002;

struct HostilePatternCase {
  std::string what;
  std::string prefilter;                 // of the failing rule 20
  std::string pattern;                   // its pattern attribute
  std::string hostile;                   // a payload whose search fails
  std::string benign;                    // a payload whose search completes
  std::vector<std::string> benignTexts;  // what rule 20's pattern reports for `benign`
};

inline std::vector<HostilePatternCase> HostilePatternCases() {
  return {
      {"three greedy groups over commas",
       "name=",
       "name=(.*),(.*),(.*);",
       "name=" + std::string(1400, ',') + " END",
       "name=a,b,c; END",
       {"a", "b", "c"}},
      {"nested repeat over 68 word bytes",
       "aaaa",
       R"((\w+\s?)+;)",
       std::string(68, 'a') + " END",
       "aaaa bb; END",
       {"bb"}},
      {"starred repeat over 48 letters",
       "aaaa",
       "([a-z]+)*=",
       std::string(48, 'a') + " END",
       "aaaa=b END",
       {"aaaa"}},
      // Scans the rest of the run from every start, but backtracks nowhere.
      {"possessive repeat over 1400 letters",
       "aaaa",
       "[a-z]([a-z]*+)!",
       std::string(1400, 'a') + " END",
       "aaaa ab! END",
       {"b"}},
  };
}

// The rules of a case as flow maps, in the order a frame reports them: port-only rule 10 (TCP
// port 4000), rule 20 (a description, the case's pattern, a description), rule 30 (behind rule
// 20 in the payload) and fingerprint rule 40 (PSH+ACK segments).
inline std::vector<std::string> HostileAssetRules(const HostilePatternCase& c) {
  return {
      "{id: 10, confidence: 10, message: m, protocols: [tcp], ports: {dst: [[4000]]}, "
      "asset: {type: software, key: AssetKey_Model, description: Model 10}}",
      "{id: 20, confidence: 20, message: m, protocols: [tcp], prefilter: {pattern: '" +
          c.prefilter +
          "'}, asset: {type: software, key: AssetKey_Model, description: Before}, "
          "asset: {type: software, key: AssetKey_HostName, pattern: '" +
          c.pattern +
          "'}, asset: {type: software, key: AssetKey_SoftwareVersion, description: After}}",
      "{id: 30, confidence: 30, message: m, protocols: [tcp], prefilter: {pattern: END}, "
      "asset: {type: software, key: AssetKey_Model, description: Model 30}}",
  };
}

inline const std::string kHostileFingerprintRule =
    "{id: 40, confidence: 40, message: m, ttl: [[1, 255]], tcp_flags: [psh, ack], "
    "tcp_win_size: [[0, 65535]], asset: {type: software, key: AssetKey_Os, description: Model "
    "40}}";

// The rule file of a case, for a factory.
inline std::string HostileRuleFile(const HostilePatternCase& c) {
  std::string file;
  for (const std::string& rule : HostileAssetRules(c)) {
    file += "asset_rule: " + rule + "\n";
  }
  return file + "fingerprint_rule: " + kHostileFingerprintRule + "\n";
}

inline Bytes HostileFrame(const std::string& payload) {
  return Ethernet().Tcp().Psh().Ack().Ports(50000, 4000).Payload(payload).Build();
}

// The calls as short texts: "host <confidence>", the key text of a description's value,
// "text <text>"; other calls as "other".
inline std::vector<std::string> CallSummary(const std::vector<CallbackCall>& calls,
                                            const std::function<std::string(uint32_t)>& keyText) {
  std::vector<std::string> summary;
  for (const CallbackCall& recorded : calls) {
    if (const auto* host = std::get_if<call::OnHost>(&recorded.value)) {
      summary.push_back("host " + std::to_string(host->confidence));
    } else if (const auto* described = std::get_if<call::LocalizedAttribute>(&recorded.value)) {
      summary.push_back(keyText(described->value));
    } else if (const auto* text = std::get_if<call::StringAttribute>(&recorded.value)) {
      summary.push_back("text " + text->text);
    } else {
      summary.push_back("other");
    }
  }
  return summary;
}

// What a hostile frame reports: everything but rule 20 behind its first description.
inline std::vector<std::string> HostileFrameSummary() {
  return {"host 10", "Model 10", "host 20", "Before", "host 30", "Model 30", "host 40", "Model 40"};
}

// What the benign frame of `c` reports: all four rules whole.
inline std::vector<std::string> BenignFrameSummary(const HostilePatternCase& c) {
  std::vector<std::string> summary{"host 10", "Model 10", "host 20", "Before"};
  for (const std::string& text : c.benignTexts) {
    summary.push_back("text " + text);
  }
  summary.insert(summary.end(), {"After", "host 30", "Model 30", "host 40", "Model 40"});
  return summary;
}

// A frame pattern budget that stops each hostile search long before Boost's own limit would.
inline const std::string kHostileBudgetSettings =
    "patternBudgetStepsPerByte: 6\npatternBudgetBaseSteps: 10000\n";

// What the budget of kHostileBudgetSettings traces when it stops rule 20.
inline const std::string kAbandonedRule20Line =
    "[AssetDiscovery] Unable to report rule id \"20\" for packet with time 1.2. Pattern search "
    "failed: The frame's pattern budget of ";

}  // namespace asset_discovery::test

#pragma once

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "common/asset_exception.h"
#include "fingerprint/fingerprint_rules.h"
#include "localization/localization_index.h"
#include "support/recording_tracer.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery::test {

// The common keys of a valid fingerprint rule with `id`, as the start of a flow map.
inline std::string RuleStart(uint32_t id) {
  return "{id: " + std::to_string(id) +
         ", confidence: 90, message: m, asset: {type: hardware, key: AssetKey_Model, "
         "description: Model " +
         std::to_string(id) + "}, ";
}

// The fingerprint keys every valid rule needs, for rules that vary the others.
inline constexpr std::string_view kSynRule =
    "ttl: [[64]], tcp_flags: [syn], tcp_win_size: [[8192]]";

// Reads fingerprint rules from YAML flow maps against one seeded localization index.
class FingerprintRuleReader {
 public:
  FingerprintRuleReader() { SeedLocalizationIndex(index_); }

  FingerprintRule Read(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    return FingerprintRules::CreateFingerprintRule(tree.Root(), index_, &tracer_);
  }

  // A valid rule: the common keys with `id`, then `keys` (a list of "key: value" entries).
  FingerprintRule Rule(uint32_t id, std::string_view keys = kSynRule) {
    return Read(RuleStart(id) + std::string(keys) + "}");
  }

  // The message of a rule that fails to read, or "read" when it reads.
  std::string Failure(std::string_view yaml) {
    try {
      Read(yaml);
    } catch (const AssetException& error) {
      return error.what();
    }
    return "read";
  }

  LocalizationIndex& index() { return index_; }
  RecordingTracer& tracer() { return tracer_; }

 private:
  LocalizationIndex index_;
  RecordingTracer tracer_;
};

// Runs `rule`'s program over one whole Ethernet frame, as the scanner does.
inline bool RuleAccepts(const FingerprintRule& rule, std::span<const uint8_t> frame) {
  pcap_pkthdr header{};
  header.caplen = static_cast<bpf_u_int32>(frame.size());
  header.len = header.caplen;
  return pcap_offline_filter(rule.program.get(), &header, frame.data()) != 0;
}

}  // namespace asset_discovery::test

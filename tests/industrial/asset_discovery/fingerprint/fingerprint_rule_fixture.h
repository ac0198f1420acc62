#pragma once

#include <gtest/gtest.h>
#include <pcap/pcap.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fingerprint/fingerprint_rules.h"
#include "support/rule_text_reader.h"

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
using FingerprintRuleReader =
    ValidRuleReader<FingerprintRule, &FingerprintRules::CreateFingerprintRule, &RuleStart,
                    kSynRule>;

// Runs `rule`'s program over one whole Ethernet frame, as the scanner does.
inline bool RuleAccepts(const FingerprintRule& rule, std::span<const uint8_t> frame) {
  pcap_pkthdr header{};
  header.caplen = static_cast<bpf_u_int32>(frame.size());
  header.len = header.caplen;
  return pcap_offline_filter(rule.program.get(), &header, frame.data()) != 0;
}

}  // namespace asset_discovery::test

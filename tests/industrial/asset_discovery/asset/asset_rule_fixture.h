#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asset/asset_rules.h"
#include "support/rule_text_reader.h"

namespace asset_discovery::test {

// The common keys of a valid asset rule with `id`, as the start of a flow map. The description
// names the id, so rules of different ids differ in content.
inline std::string AssetRuleStart(uint32_t id) {
  return "{id: " + std::to_string(id) +
         ", confidence: 50, message: m, asset: {type: software, key: AssetKey_Model, "
         "description: Model " +
         std::to_string(id) + "}, ";
}

// The asset keys of a valid pattern rule, for rules that vary the others.
inline constexpr std::string_view kTcpPatternKeys = "protocols: [tcp], prefilter: {pattern: abc}";

// Reads asset rules from YAML flow maps against one seeded localization index.
using AssetRuleReader =
    ValidRuleReader<AssetRule, &AssetRules::CreateAssetRule, &AssetRuleStart, kTcpPatternKeys>;

}  // namespace asset_discovery::test

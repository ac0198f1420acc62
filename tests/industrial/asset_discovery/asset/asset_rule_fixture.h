#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "asset/asset_rules.h"
#include "common/asset_exception.h"
#include "localization/localization_index.h"
#include "support/recording_tracer.h"
#include "yaml/yaml_tree.h"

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
class AssetRuleReader {
 public:
  AssetRuleReader() { SeedLocalizationIndex(index_); }

  AssetRule Read(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    return AssetRules::CreateAssetRule(tree.Root(), index_, &tracer_);
  }

  // A valid rule: the common keys with `id`, then `keys` (a list of "key: value" entries).
  AssetRule Rule(uint32_t id, std::string_view keys = kTcpPatternKeys) {
    return Read(AssetRuleStart(id) + std::string(keys) + "}");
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

}  // namespace asset_discovery::test

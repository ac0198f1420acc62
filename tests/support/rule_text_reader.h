#pragma once

// Header only: the rule readers belong to the engine libraries that each test links, so the
// support library itself stays free of them.
#include <cf/core/tracer.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "common/asset_exception.h"
#include "localization/localization_index.h"
#include "support/recording_tracer.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery::test {

// Reads rules of one kind from YAML texts with `Create`, the kind's rule reader, against one
// seeded localization index and one recording tracer.
template <typename RuleType,
          RuleType (*Create)(YamlNode, LocalizationIndex&, component_framework::ITracer*)>
class RuleTextReader {
 public:
  RuleTextReader() { SeedLocalizationIndex(index_); }

  RuleType Read(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    return Create(tree.Root(), index_, &tracer_);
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

// A RuleTextReader that also writes valid rules of its kind: `Start(id)` opens a flow map with
// the common keys of a valid rule, `kDefaultKeys` are the kind's own keys of a valid rule.
template <typename RuleType,
          RuleType (*Create)(YamlNode, LocalizationIndex&, component_framework::ITracer*),
          std::string (*Start)(uint32_t), const std::string_view& kDefaultKeys>
class ValidRuleReader : public RuleTextReader<RuleType, Create> {
 public:
  // A valid rule: the common keys with `id`, then `keys` (a list of "key: value" entries).
  RuleType Rule(uint32_t id, std::string_view keys = kDefaultKeys) {
    return this->Read(Start(id) + std::string(keys) + "}");
  }
};

}  // namespace asset_discovery::test

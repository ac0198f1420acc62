#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/asset_exception.h"
#include "localization/localization_index.h"
#include "rules/common_rule.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery::test {

// Reads values into rule 7 with `ReadParam`, the reader of one common rule key, against a seeded
// localization index.
template <void (*ReadParam)(CommonRule&, YamlNode, LocalizationIndex&)>
class ParamReaderTest : public ::testing::Test {
 protected:
  ParamReaderTest() {
    SeedLocalizationIndex(index_);
    rule_.id = 7;
  }

  // Reads `yaml` as the key's value; returns the message when it fails.
  std::optional<std::string> Read(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    try {
      ReadParam(rule_, tree.Root(), index_);
    } catch (const AssetException& error) {
      return error.what();
    }
    return std::nullopt;
  }

  LocalizationIndex index_;
  CommonRule rule_{nullptr};
};

}  // namespace asset_discovery::test

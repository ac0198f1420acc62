/*
 * Turns settings text into a tree and looks keys up in it, so that a bad setting does not fail the
 * caller: parse and conversion errors are caught here and become defaults or an absent value. Both
 * getters go through SettingScalar, so a key that holds a map, a list or empty text reads like a
 * missing one.
 */
#include "settings/settings_tree.h"

#include <exception>

#include "yaml/yaml_convert.h"

namespace asset_discovery {

namespace {

// The root member `key` when it holds a scalar that is not empty.
std::optional<YamlNode> SettingScalar(const YamlTree& tree, std::string_view key) {
  std::optional<YamlNode> node = FindChildNode(tree.Root(), key);
  if (!node || !node->HasValue() || node->Value().empty()) {
    return std::nullopt;
  }
  return node;
}

}  // namespace

bool SettingsTree::GetFlag(std::string_view key) const {
  const std::optional<YamlNode> node = SettingScalar(tree_, key);
  return node && ParseYamlBool(node->Value()).value_or(false);
}

std::optional<uint32_t> SettingsTree::GetUnsigned(std::string_view key) const {
  const std::optional<YamlNode> node = SettingScalar(tree_, key);
  if (!node) {
    return std::nullopt;
  }
  try {
    return ConvertNodeAs<uint32_t>(*node);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

SettingsTree ReadSettings(std::string_view text) {
  if (text.empty()) {
    return LoadDefaultSettings();
  }
  try {
    return SettingsTree(ParseYaml(text));
  } catch (const std::exception&) {
    // One syntax error anywhere drops the whole text, including the settings before it.
    return LoadDefaultSettings();
  }
}

SettingsTree LoadDefaultSettings() {
  return SettingsTree(
      ParseYaml("enableProfiling: false\nverboseOutput: false\nenableCompileProfiling: false\n"));
}

uint32_t RuleApiVersion(const SettingsTree& settings, uint32_t requested) {
  // A written 0 counts as a number and replaces `requested`.
  return settings.GetUnsigned(kRuleApiVersion).value_or(requested);
}

}  // namespace asset_discovery

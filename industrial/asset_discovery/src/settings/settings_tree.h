#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "yaml/yaml_tree.h"

namespace asset_discovery {

inline constexpr std::string_view kEnableProfiling = "enableProfiling";
inline constexpr std::string_view kVerboseOutput = "verboseOutput";
inline constexpr std::string_view kEnableCompileProfiling = "enableCompileProfiling";
inline constexpr std::string_view kRuleApiVersion = "ruleApiVersion";
inline constexpr std::string_view kPatternBudgetStepsPerByte = "patternBudgetStepsPerByte";
inline constexpr std::string_view kPatternBudgetBaseSteps = "patternBudgetBaseSteps";

// The factory's settings: the entries of a YAML root map. Read-only once built; every missing or
// irregular setting reads as absent.
class SettingsTree {
 public:
  explicit SettingsTree(YamlTree tree) : tree_(std::move(tree)) {}

  // A boolean switch; false unless the key holds a flag that reads true.
  bool GetFlag(std::string_view key) const;
  // An unsigned integer scalar (decimal, 0x, 0b, 0o; wraps beyond 32 bits); nothing unless the
  // key holds one.
  std::optional<uint32_t> GetUnsigned(std::string_view key) const;

  const YamlTree& Tree() const { return tree_; }

 private:
  YamlTree tree_;
};

// The parsed settings text; the defaults when the text is empty or is not valid YAML.
SettingsTree ReadSettings(std::string_view text);

// The three switches, all false, and no rule API version.
SettingsTree LoadDefaultSettings();

// The API version that chooses the rules: "ruleApiVersion" when it holds a number, else the
// version the host asked for. The interfaces handed to the host keep `requested`.
uint32_t RuleApiVersion(const SettingsTree& settings, uint32_t requested);

}  // namespace asset_discovery

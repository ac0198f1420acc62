#pragma once

#include <array>
#include <string_view>

#include "archive_utils/archive_reader.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {

class AssetDiscoveryFactory;

// The top-level directories of the rules archive that hold rule files; matched exactly.
inline constexpr std::array<std::string_view, 3> RuleSectionNames{"rules", "rules2", "rules3"};

// The root entry of the rules archive whose text the factory keeps for the host.
inline constexpr std::string_view kProtocolStackFeaturesPath = "protocol_stack_features_v3.yaml";

bool IsRuleSection(std::string_view topDirectory);

// Called for every entry of the rules archive while a factory is created. Loads each rule of a
// rule file into the factory's database of its kind and keeps the features entry; ignores any
// other entry. A bad rule or rule file is traced and skipped, so the pass always goes on.
// Copies refer to the same factory, which must outlive them.
class RulesArchiveVisitor {
 public:
  explicit RulesArchiveVisitor(AssetDiscoveryFactory& factory) : factory_(&factory) {}

  // Always true.
  bool operator()(archive_utils::ArchiveHeader header) const;

 private:
  void LoadRuleFile(const archive_utils::ArchiveHeader& header) const;
  // Throws what the rule's reader or database throws.
  void LoadRule(YamlNode rule) const;
  void LoadProtocolRule(YamlNode rule) const;

  AssetDiscoveryFactory* factory_;  // not owned
};

}  // namespace asset_discovery

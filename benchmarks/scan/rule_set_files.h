#pragma once

#include <filesystem>

#include "rule_set.h"

namespace asset_discovery::bench {

// Writes `rules` into `folder` (created when missing) as the host program reads them:
// rules.zip, protocol_stack_table.yaml and product_attributes.yaml.
void WriteRuleSetFiles(const RuleSet& rules, const std::filesystem::path& folder);

}  // namespace asset_discovery::bench

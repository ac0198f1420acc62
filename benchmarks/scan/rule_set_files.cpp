/*
 * Puts the three texts of a rule set on disk; create_directories also makes missing parents, and
 * throws on failure before any file is written.
 */
#include "rule_set_files.h"

#include "support/file_bytes.h"

namespace asset_discovery::bench {

void WriteRuleSetFiles(const RuleSet& rules, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  test::WriteFileBytes(folder / "rules.zip", rules.archive);
  test::WriteFileBytes(folder / "protocol_stack_table.yaml", rules.protocolStackTable);
  test::WriteFileBytes(folder / "product_attributes.yaml", rules.productAttributes);
}

}  // namespace asset_discovery::bench

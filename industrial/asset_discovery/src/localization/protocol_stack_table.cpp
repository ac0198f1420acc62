#include "localization/protocol_stack_table.h"

#include <fmt/format.h>

#include <exception>
#include <stdexcept>
#include <unordered_set>

#include "common/asset_exception.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {

namespace {

ProtocolStackTable ReadProtocolStackEntries(std::string_view text) {
  const YamlTree tree = ParseYaml(text);
  ProtocolStackTable table;
  std::unordered_set<int32_t> seenIds;
  for (const YamlNode group : tree.Root()) {
    for (const YamlNode entry : group) {
      const std::string_view key = entry.Key();
      const auto id = ConvertNodeAs<int32_t>(entry);
      // The id is checked first: an entry repeating both is a duplicate id.
      if (!seenIds.insert(id).second) {
        throw AssetException(fmt::format(
            "Unable to create asset protocol stack table. Duplicate protocol id \"{}\" for key "
            "\"{}\"",
            id, key));
      }
      if (!table.emplace(key, id).second) {
        throw AssetException(
            fmt::format("Unable to create asset protocol stack table. Duplicate key \"{}\" ", key));
      }
    }
  }
  if (table.empty()) {
    throw AssetException("Unable to create asset protocol stack table. Table is empty");
  }
  return table;
}

}  // namespace

ProtocolStackTable CreateProtocolStackTable(std::string_view text) {
  if (text.empty()) {
    throw AssetException("Unable to create asset protocol stack table. Table data is empty");
  }
  try {
    return ReadProtocolStackEntries(text);
  } catch (const std::exception& error) {
    throw AssetException(
        fmt::format("Invalid asset protocol stack table format: \"{}\"", error.what()));
  }
}

YamlNode FindSubnode(YamlNode node, std::string_view name) {
  if (const auto child = FindChildNode(node, name)) {
    return *child;
  }
  throw std::runtime_error(fmt::format("Couldn't find subnode with name {}", name));
}

}  // namespace asset_discovery

#include "localization/product_attributes.h"

#include <fmt/format.h>

#include <exception>

#include "common/asset_exception.h"
#include "localization/protocol_stack_table.h"
#include "yaml/yaml_convert.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {

namespace {

constexpr std::string_view kAttributesKey = "attributes";

ProductAttributes ReadAttributeList(std::string_view text) {
  const YamlTree tree = ParseYaml(text);
  const YamlNode attributes = FindSubnode(tree.Root(), kAttributesKey);
  if (!attributes.IsSequence()) {
    throw AssetException(fmt::format(
        "invalid product attributes file structure: sequence {} expected", kAttributesKey));
  }
  return ConvertNodeAs<YamlTextList>(attributes);
}

}  // namespace

ProductAttributes ReadProductAttributes(std::string_view text) {
  try {
    return ReadAttributeList(text);
  } catch (const std::exception& error) {
    throw AssetException(
        fmt::format("invalid product attributes file structure: \"{}\"", error.what()));
  }
}

}  // namespace asset_discovery

#pragma once

#include <string_view>

#include "common/asset_exception.h"
#include "localization/localization_index.h"
#include "rules/common_rule.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {

// Reads one "asset" map of a rule (`value` is the map's node) into a new attribute and inserts it
// into rule.attributes, where an equal attribute already present wins. Sub-keys are checked in
// ascending byte order of their names and the first bad one is reported. Key, description and
// template texts are added to `index`. Throws AssetException naming rule.id as read so far; a
// pattern that does not compile gives WrapAssetException(reason, pattern).
void ReadAssetParam(CommonRule& rule, YamlNode value, LocalizationIndex& index);

// An AssetException with the text "<message> (<context>)", for passing on a caught error.
AssetException WrapAssetException(std::string_view message, std::string_view context);

}  // namespace asset_discovery

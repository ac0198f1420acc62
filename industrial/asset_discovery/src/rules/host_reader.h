#pragma once

#include "localization/localization_index.h"
#include "rules/common_rule.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {

// Reads a rule's "host" map (`value` is the map's node) into rule.host. Sub-keys are checked in
// ascending byte order of their names and the first bad one is reported; fields the map does not
// name keep their values, so a second "host" key adds to the first. Type and vendor texts are
// added to `index`. Throws AssetException naming rule.id as read so far.
void ReadHostParam(CommonRule& rule, YamlNode value, LocalizationIndex& index);

}  // namespace asset_discovery

#pragma once

#include <cf/core/tracer.h>

#include "localization/localization_index.h"
#include "rules/common_rule.h"
#include "rules/rule_vocabulary.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {

// Reads the common keys of the rule map `ruleNode` in document order, passes over the keys of the
// rule kinds (RuleParam 32 and above) for the caller, and validates the result against
// `requirement`. A key that is no rule key at all fails. Attribute, type and vendor texts are
// added to `index`; `tracer` is stored in the rule. Throws AssetException.
CommonRule ReadCommonRule(YamlNode ruleNode, RuleRequirement requirement, LocalizationIndex& index,
                          component_framework::ITracer* tracer);

// Reads the value of one common key (`param` below 32) into `rule`, for readers that walk the
// rule map themselves: call it for every common key in map order, then rule.Validate once.
// "asset" adds one attribute and "ports" adds ports per call, "host" merges field by field, the
// other keys replace their field. A field changes only when its check passes. Throws
// AssetException naming rule.id as read so far.
void ReadCommonRuleParam(CommonRule& rule, RuleParam param, YamlNode value,
                         LocalizationIndex& index);

}  // namespace asset_discovery

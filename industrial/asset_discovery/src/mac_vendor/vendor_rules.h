#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <span>
#include <string>

#include "localization/localization_index.h"
#include "mac_vendor/vendor_rule.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery::VendorRules {

// Reads one "vendor_rule" map: the common keys (the host must name a vendor) and
// "vendor_mac_list". A rule whose every MAC text is refused is traced and returned without
// prefixes. Throws AssetException, and lets the exceptions of the common reader and of the tracer
// pass. `tracer` may be null.
VendorRule CreateVendorRule(YamlNode ruleNode, LocalizationIndex& localizationIndex,
                            component_framework::ITracer* tracer);

// Turns the texts of "vendor_mac_list" into a prefix table, in list order. A text without the MAC
// prefix syntax ("00:1A:2B", one or two digits in the last group, 1 to 12 digits in all, blanks
// at both ends allowed) or repeating the value of an earlier one is traced at level 300 and
// skipped. `ruleId` only names the rule in messages. Throws allocation failures and what the
// tracer throws.
VendorTable CreateVendorTable(uint32_t ruleId, std::span<const std::string> macTexts,
                              component_framework::ITracer* tracer);

}  // namespace asset_discovery::VendorRules

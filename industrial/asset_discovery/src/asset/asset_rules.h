#pragma once

#include <cf/core/tracer.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "asset/asset_rule.h"
#include "localization/localization_index.h"
#include "localization/protocol_stack_table.h"
#include "yaml/yaml_convert.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {

namespace AssetRules {

// Reads the map of one "asset_rule" or "protocol_rule" (`ruleNode`, the value under the kind
// key) in document order and validates the whole rule. Common keys go to ReadCommonRuleParam,
// which adds attribute and description texts to `localizationIndex`; `tracer` is stored in the
// rule and its common part. Throws AssetException naming the rule id read so far (0 before "id");
// the common reader's exceptions pass through unchanged.
AssetRule CreateAssetRule(YamlNode ruleNode, LocalizationIndex& localizationIndex,
                          component_framework::ITracer* tracer);

// Adds the entry described by the "prefilter" map `entries` to `prefilters`, unless an entry
// with the same flags and pattern is present. Throws AssetException.
void ParsePrefilter(uint32_t ruleId, const YamlTextMap& entries, PrefilterList& prefilters);

// ORs `baseFlags`, then the Hyperscan flag of every letter of `text` (i s m H V 8 W; carriage
// returns are skipped) into `flags`. Throws AssetException on any other character.
void ParsePatternFlags(std::string_view text, uint32_t baseFlags, uint32_t& flags);

// Adds the layer of every name of `names` to `protocols`. Throws AssetException on a name that
// is no protocol layer.
void ParseProtocols(uint32_t ruleId, const YamlTextList& names, ProtocolLayerSet& protocols);

// Turns every description attribute of a protocol rule into a protocol-stack attribute holding
// the id `protocolStackTable` gives the description's text. Returns false at the first text the
// table lacks; the attributes before it stay replaced and the caller drops the rule. Throws
// AssetException when the table is empty or the index lacks a description id.
bool ReplaceProtocolStackIds(AssetRule& rule, const ProtocolStackTable& protocolStackTable,
                             const LocalizationIndex& localizationIndex);

}  // namespace AssetRules

// Whether two rules hold the same content: the protocol classes, the prefilters' flags and
// patterns in order, then IsSameRuleContent of the common parts. Descriptions, EtherType, IP
// protocol and LLC header do not count.
bool IsSameAssetRuleContent(const AssetRule& a, const AssetRule& b);

// A hash of exactly what IsSameAssetRuleContent compares: rules of the same content hash alike.
std::size_t HashAssetRuleContent(const AssetRule& rule);

}  // namespace asset_discovery

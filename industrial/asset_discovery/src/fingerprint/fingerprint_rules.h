#pragma once

#include <cf/core/tracer.h>

#include <cstdint>

#include "fingerprint/fingerprint_rule.h"
#include "localization/localization_index.h"
#include "yaml/yaml_convert.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery::FingerprintRules {

// Reads one "fingerprint_rule" map: the common keys (at least one attribute required; texts are
// added to `index`, `tracer` is stored in the rule), then the fingerprint keys, each read
// leniently (absent or of the wrong form: empty). Builds the filter pieces, checks that "ttl",
// "tcp_flags" and "tcp_win_size" gave something, joins the pieces, wraps them as
// "(ip and (F)) or (vlan and (F))" and compiles that text. Throws AssetException with the
// messages of the common reader, of the filter pieces and its own; std::invalid_argument and
// std::out_of_range of the pieces' number conversions pass through.
FingerprintRule CreateFingerprintRule(YamlNode ruleNode, LocalizationIndex& index,
                                      component_framework::ITracer* tracer);

// The OR of the kIpFlag* bits of `words` ("mf", "df", "rs"; exact words). 0 for no words.
// Throws AssetException naming the first unknown word and `id`.
uint8_t ParseIpFlags(uint32_t id, const YamlTextList& words);

// The OR of the kTcpFlag* bits of `words` ("fin", "syn", "rst", "psh", "ack", "urg"; exact
// words). 0 for no words. Throws AssetException naming the first unknown word and `id`.
uint8_t ParseTcpFlags(uint32_t id, const YamlTextList& words);

}  // namespace asset_discovery::FingerprintRules

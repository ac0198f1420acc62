#pragma once

#include <cf/core/tracer.h>
#include <hs.h>

#include <boost/container/flat_set.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "rules/common_rule.h"
#include "rules/rule_vocabulary.h"

namespace asset_discovery {

// One pattern of an asset rule, passed to Hyperscan as it stands.
struct PrefilterEntry {
  uint32_t flags = HS_FLAG_SINGLEMATCH;  // Hyperscan compile flags
  std::string pattern;
  std::optional<std::string> description;  // kept for the rule's author only
};

// Orders entries by flags, then pattern; the description takes no part, so an entry that repeats
// the flags and pattern of a present one is not added.
struct PrefilterOrder {
  bool operator()(const PrefilterEntry& a, const PrefilterEntry& b) const {
    return std::tie(a.flags, a.pattern) < std::tie(b.flags, b.pattern);
  }
};

using PrefilterList = boost::container::flat_set<PrefilterEntry, PrefilterOrder>;

// The protocol classes whose payloads a rule's patterns are matched in.
using ProtocolLayerSet = boost::container::flat_set<ProtocolLayer>;

// The first bytes a rule expects at the packet's layer-3 offset.
struct LlcHeader {
  uint32_t llcBytes = 0;   // the bytes in rule order, the first lowest in memory; unused ones 0
  uint64_t llcLength = 0;  // 3 or 4

  friend bool operator==(const LlcHeader&, const LlcHeader&) = default;
};

// One asset or protocol rule. A rule without prefilters is a port-only rule.
struct AssetRule {
  explicit AssetRule(component_framework::ITracer* ruleTracer)
      : tracer(ruleTracer), common(ruleTracer) {}

  component_framework::ITracer* tracer;  // not owned
  CommonRule common;
  PrefilterList prefilters;
  ProtocolLayerSet protocols;
  std::optional<uint16_t> etherType;   // the frame's EtherType must equal it
  std::optional<uint8_t> ipType;       // the packet's IP protocol number must equal it
  std::optional<LlcHeader> llcHeader;  // the bytes at the layer-3 offset must equal it
};

}  // namespace asset_discovery

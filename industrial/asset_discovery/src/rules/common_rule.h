#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <string>

#include "rules/asset_attribute.h"
#include "rules/asset_host.h"
#include "rules/port_set.h"
#include "rules/rule_area.h"

namespace asset_discovery {

// What a rule kind needs on top of the checks every rule passes; a set of bits.
enum class RuleRequirement : uint32_t {
  kNone = 0,
  kHostVendor = 1,  // the host must name a vendor (vendor rules)
  kAttributes = 2,  // at least one attribute (asset and fingerprint rules)
};

constexpr RuleRequirement operator|(RuleRequirement a, RuleRequirement b) {
  return static_cast<RuleRequirement>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}

// Whether `requirements` holds every bit of `requirement`.
constexpr bool HasRequirement(RuleRequirement requirements, RuleRequirement requirement) {
  return (static_cast<uint32_t>(requirements) & static_cast<uint32_t>(requirement)) ==
         static_cast<uint32_t>(requirement);
}

// The part of every rule the common rule reader fills. Owns everything but the tracer; copies
// share only the compiled patterns. Read-only once its database holds it.
struct CommonRule {
  // Every number 0, texts and sets empty, no host fields, areas {all}.
  explicit CommonRule(component_framework::ITracer* ruleTracer) : tracer(ruleTracer) {}

  // Whether `sourcePort` is one of src_ports or `destinationPort` one of dst_ports. A rule without
  // ports matches nothing here; callers decide what such a rule means.
  bool MatchesPorts(uint16_t sourcePort, uint16_t destinationPort) const;

  // The final checks of a rule read key by key (rule_common.cpp): a valid id and confidence, what
  // `requirement` asks for, and the masks the rule's API range allows. Raises api_from to 5 when
  // an attribute has a mask other than the default. Throws AssetException.
  void Validate(RuleRequirement requirement);

  component_framework::ITracer* tracer;  // not owned
  uint32_t id = 0;
  uint32_t confidence = 0;
  std::string message;
  PortSet src_ports;
  PortSet dst_ports;
  AssetHost host;
  AssetAttributeList attributes;
  std::string version;
  uint32_t api_from = 0;  // 0: no lower bound
  uint32_t api_to = 0;    // 0: no upper bound
  RuleAreaSet areas{ProductArea::kAll};
};

// Rule content: host, src_ports, dst_ports, attributes and version, compared in this order. The
// tracer, id, confidence, message, API range, areas and attribute masks do not count, so the
// databases refuse a rule that repeats loaded content under another id.
bool IsSameRuleContent(const CommonRule& a, const CommonRule& b);
// -1, 0 or +1: the first content field that differs decides.
int CompareRuleContent(const CommonRule& a, const CommonRule& b);
bool IsRuleContentLess(const CommonRule& a, const CommonRule& b);

}  // namespace asset_discovery

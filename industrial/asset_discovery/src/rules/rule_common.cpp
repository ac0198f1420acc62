/*
 * Fills a CommonRule from one rule map of a rule file and refuses values out of range.
 * ReadCommonRule walks the map, finds each key in the keyword table and hands the common ones to
 * ReadCommonRuleParam, which picks one reader per key. The readers check a value before storing it
 * and report trouble by throwing AssetException with the rule id known at that moment. What
 * depends on several keys, such as missing parameters or masks against the API version, waits for
 * Validate after the walk.
 */
#include "rules/rule_common.h"

#include <fmt/format.h>

#include <boost/container/flat_set.hpp>
#include <cstdint>
#include <string>
#include <vector>

#include "common/asset_exception.h"
#include "rules/asset_attribute_reader.h"
#include "rules/host_reader.h"
#include "rules/keyword_tables.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {

namespace {

constexpr int32_t kHighestPort = 65535;

bool IsPort(int32_t number) {
  return number >= 0 && number <= kHighestPort;
}

// The value is read signed and must be above 0, so the cast to unsigned cannot wrap. An id of 0
// stays free to mean that none was given, which Validate tests.
void ReadId(CommonRule& rule, YamlNode value) {
  const auto id = ReadNodeValue<int32_t>(value, {});
  if (id <= 0) {
    throw AssetException(fmt::format("Invalid rule format. Invalid rule id value \"{}\"", id));
  }
  rule.id = static_cast<uint32_t>(id);
}

void ReadConfidence(CommonRule& rule, YamlNode value) {
  const auto confidence = ReadNodeValue<int32_t>(value, {});
  // The range starts at 1 because Validate takes a confidence of 0 as not given.
  if (confidence < 1 || confidence > 100) {
    throw AssetException(
        fmt::format("Invalid rule format. Invalid rule confidence value \"{}\" for rule id \"{}\"",
                    confidence, rule.id));
  }
  rule.confidence = static_cast<uint32_t>(confidence);
}

void ReadMessage(CommonRule& rule, YamlNode value) {
  auto message = ReadNodeValue<std::string>(value, {});
  if (message.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Rule message param syntax error for rule id \"{}\"", rule.id));
  }
  rule.message = std::move(message);
}

void ReadVersion(CommonRule& rule, YamlNode value) {
  auto version = ReadNodeValue<std::string>(value, {});
  if (version.empty()) {
    throw AssetException(
        fmt::format("version text should not be emptyfor rule id \"{}\"", rule.id));
  }
  rule.version = std::move(version);
}

// Shared by "api_from" and "api_to"; `name` serves the error text only. 0 is refused because
// RuleFilter::Accepts reads a bound of 0 as an open side: a rule leaves a side open by omitting
// the key, not by writing 0.
uint32_t ReadApiBound(const CommonRule& rule, YamlNode value, const char* name) {
  const auto bound = ReadNodeValue<uint32_t>(value, {});
  if (bound == 0) {
    throw AssetException(fmt::format("{} should not be 0 for rule id \"{}\"", name, rule.id));
  }
  return bound;
}

void ReadArea(CommonRule& rule, YamlNode value) {
  const auto words = ReadNodeValue<YamlTextList>(value, {});
  if (!ParseRuleArea(words, rule.areas)) {
    throw AssetException(fmt::format(
        "Invalid rule area format: '{}', only allowed: [brask, plexa], [plexa, brask], [all], "
        "[brask], [plexa] for rule id \"{}\"",
        ReadNodeValue<std::string>(value, {}), rule.id));
  }
}

// [lo, hi]: every port from lo to hi, merged in one pass.
void AddPortRange(const CommonRule& rule, int32_t low, int32_t high, PortSet& ports) {
  // Both ends are checked before any port is built, so the casts below lose nothing. The low end
  // must be strictly smaller: [80, 80] is refused, and a single port is written as a list of one.
  if (low < 0 || low >= high || high > kHighestPort) {
    throw AssetException(fmt::format(
        "Invalid rule format. Bad port range \"[{}, {}]\" for rule id \"{}\"", low, high, rule.id));
  }
  std::vector<uint16_t> range;
  range.reserve(static_cast<std::size_t>(high - low) + 1);
  // The counter is wider than a port on purpose: a uint16_t would wrap from 65535 to 0 and the
  // loop would not end for a range up to the highest port.
  for (int32_t port = low; port <= high; ++port) {
    range.push_back(static_cast<uint16_t>(port));
  }
  // The tag promises sorted input without duplicates, which the counting loop delivers; unsorted
  // input here would break the order the set's searches rely on. Ports already in the set, from an
  // overlapping range for example, are left alone.
  ports.insert(boost::container::ordered_unique_range, range.begin(), range.end());
}

void AddPortList(const CommonRule& rule, const YamlIntList& list, PortSet& ports) {
  for (const int32_t port : list) {
    if (!IsPort(port)) {
      throw AssetException(
          fmt::format("Invalid rule format. Bad port \"{}\" for rule id \"{}\"", port, rule.id));
    }
    ports.insert(static_cast<uint16_t>(port));
  }
}

// Returns a reference into `rule`, so what the caller inserts lands in the rule directly and adds
// to the ports that earlier entries put there.
PortSet& SelectPorts(CommonRule& rule, const std::string& name) {
  const auto param = FindKeyword(PortsParamTable(), name);
  if (!param) {
    throw AssetException(fmt::format(
        "Invalid rule format. Bad ports parameter name \"{}\" for rule id \"{}\"", name, rule.id));
  }
  return *param == PortsParam::kSrc ? rule.src_ports : rule.dst_ports;
}

void ReadPorts(CommonRule& rule, YamlNode value) {
  const auto entries = ReadNodeValue<YamlIntMatrixMap>(value, {});
  if (entries.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Rule ports param syntax error for rule id \"{}\"", rule.id));
  }
  for (const auto& [name, lists] : entries) {
    if (lists.empty()) {
      throw AssetException(fmt::format(
          "Invalid rule format. Asset ports not specified for \"{}\" for rule id \"{}\"", name,
          rule.id));
    }
    PortSet& ports = SelectPorts(rule, name);
    for (const YamlIntList& list : lists) {
      // The length alone chooses the meaning. [80, 443] is a range and adds 443 - 80 + 1 = 364
      // ports, while [80] and [80, 443, 8080] add just the ports they name. Two separate ports
      // therefore need two lists, [80] and [443].
      if (list.size() == 2) {
        AddPortRange(rule, list[0], list[1], ports);
      } else {
        AddPortList(rule, list, ports);
      }
    }
  }
}

// Below API 6 a mask other than the default must keep the attribute off the server: only 0 and 8
// pass.
void CheckMask(const CommonRule& rule, AttributeMask mask) {
  if ((mask & kMaskSendToServer) == 0) {
    return;
  }
  if ((mask & kMaskAddToDevice) == 0) {
    throw AssetException(fmt::format(
        "Unsupported rule attribute. add_to_device rule attribute for rule id \"{}\"", rule.id));
  }
  if ((mask & kMaskUserVisible) == 0) {
    throw AssetException(fmt::format(
        "Unsupported rule attribute. user_visible rule attribute for rule id \"{}\"", rule.id));
  }
}

}  // namespace

void ReadCommonRuleParam(CommonRule& rule, RuleParam param, YamlNode value,
                         LocalizationIndex& index) {
  switch (param) {
    case RuleParam::kId:
      return ReadId(rule, value);
    case RuleParam::kConfidence:
      return ReadConfidence(rule, value);
    case RuleParam::kMessage:
      return ReadMessage(rule, value);
    case RuleParam::kVersion:
      return ReadVersion(rule, value);
    case RuleParam::kPorts:
      return ReadPorts(rule, value);
    case RuleParam::kHost:
      return ReadHostParam(rule, value, index);
    case RuleParam::kAsset:
      return ReadAssetParam(rule, value, index);
    case RuleParam::kApiFrom:
      rule.api_from = ReadApiBound(rule, value, "api_from");
      return;
    case RuleParam::kApiTo:
      rule.api_to = ReadApiBound(rule, value, "api_to");
      return;
    case RuleParam::kArea:
      return ReadArea(rule, value);
    // ReadCommonRule does not bring the keys of a single rule kind here, since it filters with
    // IsCommonRuleParam first; a reader that walks the map itself has to do the same.
    default:
      throw AssetException(
          fmt::format("Invalid rule format. Unknown common rule param id \"{}\"for rule id \"{}\"",
                      static_cast<uint32_t>(param), rule.id));
  }
}

CommonRule ReadCommonRule(YamlNode ruleNode, RuleRequirement requirement, LocalizationIndex& index,
                          component_framework::ITracer* tracer) {
  CommonRule rule(tracer);
  // Map order shows in the errors: a fault in a key placed before "id" is reported under the id
  // the new rule started with.
  for (const YamlNode child : ruleNode) {
    const std::string_view name = child.Key();
    const auto param = FindKeyword(RuleParamTable(), name);
    if (!param) {
      throw AssetException(fmt::format(
          "Invalid rule format. Bad rule parameter name \"{}\" for rule id \"{}\"", name, rule.id));
    }
    if (IsCommonRuleParam(*param)) {
      ReadCommonRuleParam(rule, *param, child, index);
    }
  }
  // Must follow the loop: keys may come in any order, and "api_from" may stand after the "asset"
  // entries whose masks are judged by it.
  rule.Validate(requirement);
  return rule;
}

// Besides checking, this may change api_from, so the rule's API range is final only after the
// call. A second call gives the same result.
void CommonRule::Validate(RuleRequirement requirement) {
  if (id == 0) {
    throw AssetException("Invalid rule format. Bad rule id");
  }
  if (confidence == 0) {
    throw AssetException(
        fmt::format("Invalid rule format. Bad rule confidence for rule id \"{}\"", id));
  }
  if (HasRequirement(requirement, RuleRequirement::kHostVendor) && !host.vendor) {
    throw AssetException(
        fmt::format("Invalid rule format. Missing host vendor parameter for rule id \"{}\"", id));
  }
  if (HasRequirement(requirement, RuleRequirement::kAttributes) && attributes.empty()) {
    throw AssetException(
        fmt::format("Invalid rule format. Missing asset parameters for rule id \"{}\"", id));
  }
  // Masks other than the default reach hosts of API 5 and later only.
  for (const AssetAttribute& attribute : attributes) {
    if (attribute.mask == kDefaultAttributeMask || api_from >= 6) {
      continue;
    }
    // Replaces any lower bound, so a rule with api_from 0 or 3 ends up with 5. As 5 is still below
    // 6, the remaining attributes with other masks are checked as well.
    api_from = 5;
    CheckMask(*this, attribute.mask);
  }
}

}  // namespace asset_discovery

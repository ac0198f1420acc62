#include "mac_vendor/vendor_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/algorithm/string/erase.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/regex.hpp>
#include <gsl/narrow>
#include <locale>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "common/asset_exception.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "mac_vendor/byte_jump_hash_table.h"
#include "rules/rule_common.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery::VendorRules {

namespace {

constexpr std::string_view kCreateVendorTablePrefix = "[VendorRules] CreateVendorTable ";
constexpr std::string_view kCreateVendorRulePrefix = "[VendorRules] CreateVendorRule ";

// Up to five two-digit groups with a colon each, then one or two digits.
const boost::regex& MacPrefixSyntax() {
  static const boost::regex syntax("^([0-9A-Fa-f]{2}:){0,5}[0-9A-Fa-f]{1,2}$");
  return syntax;
}

// Null when `text` has no MAC prefix syntax once trimmed; the trimmed text goes to the trace.
std::optional<MacPrefixEntry> ParseMacPrefix(uint32_t ruleId, const std::string& text,
                                             component_framework::ITracer* tracer) {
  const std::string trimmed = boost::algorithm::trim_copy(text, std::locale());
  if (!boost::regex_match(trimmed, MacPrefixSyntax())) {
    TraceFormat(tracer, kTraceError, kCreateVendorTablePrefix,
                "Invalid vendor rule format. Bad mac \"{}\" for rule id \"{}\"", trimmed, ruleId);
    return std::nullopt;
  }
  const std::string digits = boost::algorithm::erase_all_copy(trimmed, ":");
  return MacPrefixEntry{.value = gsl::narrow<uint64_t>(std::stoul(digits, nullptr, 16)),
                        .digits = digits.size(),
                        .text = text};
}

VendorTable ReadVendorTable(uint32_t ruleId, std::span<const std::string> macTexts,
                            component_framework::ITracer* tracer) {
  VendorTable::sequence_type entries;
  ByteJumpHashSet<uint64_t> values;
  for (const std::string& text : macTexts) {
    std::optional<MacPrefixEntry> entry = ParseMacPrefix(ruleId, text, tracer);
    if (!entry) {
      continue;
    }
    if (!values.insert(entry->value).second) {
      TraceFormat(tracer, kTraceError, kCreateVendorTablePrefix,
                  "Invalid vendor rule format. Mac \"{}\" already exist for rule id \"{}\"", text,
                  ruleId);
      continue;
    }
    entries.push_back(*std::move(entry));
  }
  std::sort(entries.begin(), entries.end(), MacPrefixValueLess());
  VendorTable table;
  table.adopt_sequence(boost::container::ordered_unique_range, std::move(entries));
  return table;
}

}  // namespace

VendorRule CreateVendorRule(YamlNode ruleNode, LocalizationIndex& localizationIndex,
                            component_framework::ITracer* tracer) {
  CommonRule common =
      ReadCommonRule(ruleNode, RuleRequirement::kHostVendor, localizationIndex, tracer);
  const auto macTexts = ReadNodeValue<YamlTextList>(ruleNode, "vendor_mac_list");
  if (macTexts.empty()) {
    throw AssetException(fmt::format(
        "Invalid vendor rule format. Missing vendor mac list for rule id \"{}\"", common.id));
  }
  VendorTable table = CreateVendorTable(common.id, macTexts, tracer);
  if (table.empty()) {
    TraceFormat(tracer, kTraceError, kCreateVendorRulePrefix,
                "Invalid vendor rule format. Vendor table is empty for rule id \"{}\"", common.id);
  }
  return VendorRule(std::move(common), std::move(table));
}

VendorTable CreateVendorTable(uint32_t ruleId, std::span<const std::string> macTexts,
                              component_framework::ITracer* tracer) {
  try {
    return ReadVendorTable(ruleId, macTexts, tracer);
  } catch (const boost::regex_error& error) {
    throw AssetException(fmt::format(
        "Invalid vendor rule format. Regex error \"{}\" for rule id \"{}\"", error.what(), ruleId));
  } catch (const std::out_of_range& error) {
    throw AssetException(fmt::format("Invalid vendor rule format. Error \"{}\" for rule id \"{}\"",
                                     error.what(), ruleId));
  } catch (const std::invalid_argument& error) {
    throw AssetException(fmt::format("Invalid vendor rule format. Error \"{}\" for rule id \"{}\"",
                                     error.what(), ruleId));
  } catch (const gsl::narrowing_error& error) {
    throw AssetException(fmt::format("Invalid vendor rule format. Error \"{}\" for rule id \"{}\"",
                                     error.what(), ruleId));
  }
}

}  // namespace asset_discovery::VendorRules

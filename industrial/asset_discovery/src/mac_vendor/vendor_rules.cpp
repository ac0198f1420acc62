#include "mac_vendor/vendor_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <boost/algorithm/string/classification.hpp>
#include <cstddef>
#include <locale>
#include <optional>
#include <string_view>
#include <utility>

#include "common/asset_exception.h"
#include "common/hex_digit.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "mac_vendor/byte_jump_hash_table.h"
#include "rules/rule_common.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery::VendorRules {

namespace {

constexpr std::string_view kCreateVendorTablePrefix = "[VendorRules] CreateVendorTable ";
constexpr std::string_view kCreateVendorRulePrefix = "[VendorRules] CreateVendorRule ";

constexpr std::size_t kMaxGroups = 6;

// `text` without the white space at both ends, as `locale` classes characters.
std::string_view Trimmed(std::string_view text, const std::locale& locale) {
  const auto isSpace = boost::algorithm::is_space(locale);
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin != end && isSpace(text[begin])) {
    ++begin;
  }
  while (end != begin && isSpace(text[end - 1])) {
    --end;
  }
  return text.substr(begin, end - begin);
}

// The value and digit count of a MAC prefix: up to five groups of two hexadecimal digits, each
// followed by a colon, then one or two digits ("00:1A:2B", "00:1A:2B:C"). Nothing for any other
// text.
std::optional<std::pair<uint64_t, uint64_t>> ReadMacPrefix(std::string_view text) {
  uint64_t value = 0;
  uint64_t digits = 0;
  std::size_t groups = 1;
  std::size_t groupDigits = 0;
  for (const char c : text) {
    if (c == ':') {
      if (groupDigits != 2 || ++groups > kMaxGroups) {
        return std::nullopt;
      }
      groupDigits = 0;
      continue;
    }
    const std::optional<uint8_t> digit = HexDigitValue(c);
    if (!digit || groupDigits == 2) {
      return std::nullopt;
    }
    value = value * 16 + *digit;
    ++digits;
    ++groupDigits;
  }
  if (groupDigits == 0) {
    return std::nullopt;
  }
  return std::pair{value, digits};
}

// Null when `text` has no MAC prefix syntax once trimmed; the trimmed text goes to the trace.
std::optional<MacPrefixEntry> ParseMacPrefix(uint32_t ruleId, const std::string& text,
                                             const std::locale& locale,
                                             component_framework::ITracer* tracer) {
  const std::string_view trimmed = Trimmed(text, locale);
  const auto prefix = ReadMacPrefix(trimmed);
  if (!prefix) {
    TraceFormat(tracer, kTraceError, kCreateVendorTablePrefix,
                "Invalid vendor rule format. Bad mac \"{}\" for rule id \"{}\"", trimmed, ruleId);
    return std::nullopt;
  }
  return MacPrefixEntry{.value = prefix->first, .digits = prefix->second, .text = text};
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
  const std::locale locale;
  VendorTable::sequence_type entries;
  ByteJumpHashSet<uint64_t> values;
  for (const std::string& text : macTexts) {
    std::optional<MacPrefixEntry> entry = ParseMacPrefix(ruleId, text, locale, tracer);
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

}  // namespace asset_discovery::VendorRules

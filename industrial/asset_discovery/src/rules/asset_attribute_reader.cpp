/*
 * Turns one "asset" map into a checked attribute of a rule. ReadAssetParam builds the attribute in
 * a local, passes the sub-keys one by one to ReadAssetEntry, and runs CheckAttribute once the map
 * is used up, because defaults and sub-keys can only be judged together. The attribute reaches the
 * rule last, so a map that throws leaves rule.attributes as it was. Texts already added to the
 * localization index by then are not taken back here.
 */
#include "rules/asset_attribute_reader.h"

#include <fmt/format.h>

#include <exception>
#include <string>

#include "rules/keyword_tables.h"
#include "rules/null_scalar.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {

namespace {

AssetType ReadType(const CommonRule& rule, const std::string& value) {
  if (const auto type = FindKeyword(AssetTypeTable(), value)) {
    return *type;
  }
  throw AssetException(fmt::format(
      "Invalid rule format. Bad asset type parameter \"{}\" for rule id \"{}\"", value, rule.id));
}

AttributePattern ReadPattern(const CommonRule& rule, const AssetAttribute& attribute,
                             const std::string& value) {
  // The variant's current alternative tells which sub-key came earlier. "description" sorts before
  // "pattern", so a map with both is refused here.
  if (std::holds_alternative<uint32_t>(attribute.value)) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset discovery pattern can't be specified with description for "
        "rule id \"{}\"",
        rule.id));
  }
  try {
    return AttributePattern::Compile(value);
  } catch (const boost::regex_error& error) {
    // Boost's error becomes an AssetException carrying the reason and the pattern text; unlike the
    // other errors here it does not name the rule.
    throw WrapAssetException(error.what(), value);
  }
}

uint32_t ReadDescription(CommonRule& rule, const AssetAttribute& attribute,
                         const std::string& value, LocalizationIndex& index) {
  if (std::holds_alternative<AttributePattern>(attribute.value)) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset discovery description can't be specified with pattern for "
        "rule id \"{}\"",
        rule.id));
  }
  return UpdateLocalizationIndex(rule.id, value, index);
}

PostProcessor ReadPostProcessor(const CommonRule& rule, const std::string& value) {
  if (auto processor = FindKeyword(PostProcessorTable(), value)) {
    return std::move(*processor);
  }
  throw AssetException(fmt::format(
      "Invalid rule format. Unknown asset post processing function \"{}. Ignore it.\" for rule "
      "id \"{}\"",
      value, rule.id));
}

// Sets or clears one bit and leaves the others, so a flag the map does not name keeps its default.
// Starting from the default mask 7, send_to_server=false gives 7 & ~1 = 6, and sensitive_data=true
// gives 7 | 8 = 15.
void ReadMaskFlag(const CommonRule& rule, AttributeMask bit, const std::string& name,
                  const std::string& value, AttributeMask& mask) {
  bool set = false;
  try {
    set = ConvertTextAsFlag(value);
  } catch (const std::exception&) {
    throw AssetException(fmt::format(
        "Invalid rule format. Bad attribute type value \"{}\" for key \"{}\", rule id \"{}\"",
        value, name, rule.id));
  }
  mask = set ? static_cast<AttributeMask>(mask | bit) : static_cast<AttributeMask>(mask & ~bit);
}

void ReadAssetEntry(CommonRule& rule, const std::string& name, const std::string& value,
                    LocalizationIndex& index, AssetAttribute& attribute) {
  // Tested before the name is looked up, so an unknown name without a value is reported as a
  // missing value, not as a bad name.
  if (IsNullScalar(value)) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset discovery value not specified for \"{}\" for rule id \"{}\"",
        name, rule.id));
  }
  const auto param = FindKeyword(AssetParamTable(), name);
  if (!param) {
    throw AssetException(fmt::format(
        "Invalid rule format. Bad asset discovery parameter name \"{}\" for rule id \"{}\"", name,
        rule.id));
  }
  switch (*param) {
    case AssetParam::kType:
      attribute.type = ReadType(rule, value);
      return;
    case AssetParam::kKey:
      attribute.key = UpdateLocalizationIndex(rule.id, value, index);
      return;
    case AssetParam::kPattern:
      attribute.value = ReadPattern(rule, attribute, value);
      return;
    case AssetParam::kDescription:
      // The uint32_t result selects the variant's description alternative. An int32_t would select
      // the protocol id instead, and CheckAttribute would then take the description as missing.
      attribute.value = ReadDescription(rule, attribute, value, index);
      return;
    case AssetParam::kParamLoc:
      attribute.param_loc = UpdateLocalizationIndex(rule.id, value, index);
      return;
    case AssetParam::kPostProcessor:
      attribute.post_processor = ReadPostProcessor(rule, value);
      return;
    case AssetParam::kSendToServer:
      return ReadMaskFlag(rule, kMaskSendToServer, name, value, attribute.mask);
    case AssetParam::kAddToDevice:
      return ReadMaskFlag(rule, kMaskAddToDevice, name, value, attribute.mask);
    case AssetParam::kUserVisible:
      return ReadMaskFlag(rule, kMaskUserVisible, name, value, attribute.mask);
    case AssetParam::kSensitiveData:
      return ReadMaskFlag(rule, kMaskSensitiveData, name, value, attribute.mask);
  }
  // Reached only when AssetParamTable() yields a parameter that has no case above, for instance
  // one added to the table alone.
  throw AssetException(
      fmt::format("Invalid rule format. Bad asset discovery parameter id \"{}\" for rule id \"{}\"",
                  static_cast<uint32_t>(*param), rule.id));
}

// The mask combinations a host can act on; the rest contradict each other.
const char* MaskConflict(AttributeMask mask) {
  // The first conflict found is the one reported. Since the default mask is 7,
  // send_to_server=false needs add_to_device=false and user_visible=false beside it (mask 0), and
  // sensitive_data=true needs user_visible=false (mask 11).
  const auto has = [mask](AttributeMask bit) { return (mask & bit) != 0; };
  if (has(kMaskAddToDevice) && !has(kMaskSendToServer)) {
    return "add_to_device=true is incompatible to send_to_server=false";
  }
  if (has(kMaskUserVisible) && !has(kMaskSendToServer)) {
    return "user_visible=true is incompatible to send_to_server=false";
  }
  if (has(kMaskUserVisible) && !has(kMaskAddToDevice)) {
    return "user_visible=true is incompatible to add_to_device=false";
  }
  if (has(kMaskUserVisible) && has(kMaskSensitiveData)) {
    return "user_visible=true is incompatible to sensitive_data=true";
  }
  return nullptr;
}

// Has to run after the last sub-key: "add_to_device" is read before "send_to_server", so the mask
// can be contradictory halfway through a valid map.
void CheckAttribute(const CommonRule& rule, const AssetAttribute& attribute) {
  if (const char* conflict = MaskConflict(attribute.mask)) {
    throw AssetException(
        fmt::format("Invalid rule format. {} for rule id \"{}\"", conflict, rule.id));
  }
  const bool hasPattern = std::holds_alternative<AttributePattern>(attribute.value);
  if (attribute.post_processor && !hasPattern) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset pattern must be specified for post_processor for rule id "
        "\"{}\"",
        rule.id));
  }
  // A new attribute holds the int32_t alternative and no sub-key stores one, so finding it here
  // means that neither a pattern nor a description was given.
  if (!hasPattern && !std::holds_alternative<uint32_t>(attribute.value)) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset discovery pattern or description must be specified for rule "
        "id \"{}\"",
        rule.id));
  }
  // 0 and kNone are the initial values, so they stand for sub-keys that were not given.
  if (attribute.key == 0 || attribute.type == AssetType::kNone) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset discovery key and type must be specified for rule id \"{}\"",
        rule.id));
  }
}

}  // namespace

void ReadAssetParam(CommonRule& rule, YamlNode value, LocalizationIndex& index) {
  const auto entries = ReadNodeValue<YamlTextMap>(value, {});
  if (entries.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Rule asset param syntax error for rule id \"{}\"", rule.id));
  }
  AssetAttribute attribute;
  for (const auto& [name, text] : entries) {
    ReadAssetEntry(rule, name, text, index, attribute);
  }
  CheckAttribute(rule, attribute);
  // The result is ignored on purpose of the list's rule for duplicates: a repeated attribute is no
  // error. If two maps differ only in their mask flags, the mask of the first stays.
  rule.attributes.Insert(std::move(attribute));
}

AssetException WrapAssetException(std::string_view message, std::string_view context) {
  return AssetException(fmt::format("{} ({})", message, context));
}

}  // namespace asset_discovery

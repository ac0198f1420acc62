/*
 * Fills rule.host from a "host" map, translating keywords through the shared tables and storing
 * free texts as localization ids. ReadHostParam passes the sub-keys in turn to ReadHostEntry,
 * which writes straight into the rule. When a sub-key throws, the fields read before it therefore
 * stay set: with a valid "key" and a bad "role", the key is already stored.
 */
#include "rules/host_reader.h"

#include <fmt/format.h>

#include <boost/lexical_cast.hpp>
#include <string>

#include "common/asset_exception.h"
#include "rules/keyword_tables.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {

namespace {

HostRole ReadRole(const CommonRule& rule, const std::string& value) {
  if (const auto role = FindKeyword(HostRoleTable(), value)) {
    return *role;
  }
  throw AssetException(
      fmt::format("Invalid rule format. Bad asset host role parameter \"{}\" for rule id \"{}\"",
                  value, rule.id));
}

HostKey ReadKey(const CommonRule& rule, const std::string& value) {
  if (const auto key = FindKeyword(HostKeyTable(), value)) {
    return *key;
  }
  throw AssetException(
      fmt::format("Invalid rule format. Bad asset host key parameter \"{}\" for rule id \"{}\"",
                  value, rule.id));
}

// A boolean digit text as the lexical cast to bool reads it: 1, 01, +1 are true; 0, 00, -0 false.
RouterFlag ReadRouter(const CommonRule& rule, const std::string& value) {
  try {
    // The cast accepts numeric spellings only. Words such as "true" or "yes", and numbers such as
    // 2, throw and are reported below.
    return boost::lexical_cast<bool>(value) ? RouterFlag::kRouter : RouterFlag::kNotRouter;
  } catch (const boost::bad_lexical_cast& error) {
    throw AssetException(fmt::format(
        "Invalid rule format. Bad asset host router parameter \"{}\" for rule id \"{}\" ({})",
        value, rule.id, error.what()));
  }
}

void ReadHostEntry(CommonRule& rule, const std::string& name, const std::string& value,
                   LocalizationIndex& index) {
  // Role, key and router would refuse an empty text by themselves, but type and vendor take free
  // text, so without this test an empty one would go to the localization index.
  if (value.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Asset host value not specified for \"{}\" for rule id \"{}\"", name,
        rule.id));
  }
  const auto param = FindKeyword(HostParamTable(), name);
  if (!param) {
    throw AssetException(fmt::format(
        "Invalid rule format. Bad host parameter name \"{}\" for rule id \"{}\"", name, rule.id));
  }
  switch (*param) {
    case HostParam::kType:
      rule.host.type = UpdateLocalizationIndex(rule.id, value, index);
      return;
    case HostParam::kVendor:
      rule.host.vendor = UpdateLocalizationIndex(rule.id, value, index);
      return;
    case HostParam::kRole:
      rule.host.role = ReadRole(rule, value);
      return;
    case HostParam::kKey:
      rule.host.key = ReadKey(rule, value);
      return;
    case HostParam::kRouter:
      rule.host.router = ReadRouter(rule, value);
      return;
  }
  // Every case above returns, so this catches a parameter that HostParamTable() knows but the
  // switch does not.
  throw AssetException(
      fmt::format("Invalid rule format. Bad host parameter id \"{}\" for rule id \"{}\"",
                  static_cast<uint32_t>(*param), rule.id));
}

}  // namespace

void ReadHostParam(CommonRule& rule, YamlNode value, LocalizationIndex& index) {
  const auto entries = ReadNodeValue<YamlTextMap>(value, {});
  if (entries.empty()) {
    throw AssetException(fmt::format(
        "Invalid rule format. Rule host param syntax error for rule id \"{}\"", rule.id));
  }
  // No sub-key is required at this point; a map that names only "vendor" is accepted, and the
  // other fields keep their values.
  for (const auto& [name, text] : entries) {
    ReadHostEntry(rule, name, text, index);
  }
}

}  // namespace asset_discovery

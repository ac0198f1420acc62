#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "yaml/yaml_tree.h"

namespace asset_discovery {

using YamlTextList = std::vector<std::string>;
using YamlIntList = std::vector<int32_t>;
using YamlIntMatrix = std::vector<std::vector<int32_t>>;
using YamlTextMatrix = std::vector<std::vector<std::string>>;
using YamlTextMap = std::map<std::string, std::string>;
using YamlIntMatrixMap = std::map<std::string, YamlIntMatrix>;

// The same bytes as a string.
std::string ReadScalarString(std::string_view text);

// "yes"/"true" and "no"/"false" exactly, else an 8-bit unsigned integer scalar that must be 0 or
// 1. Nothing when the text is not a flag.
std::optional<bool> ParseYamlBool(std::string_view text);

// Strict conversion of a node. Defined for std::string, int32_t, uint8_t, uint16_t, uint32_t and
// the Yaml* containers above. Throws std::runtime_error "Can't convert node as " followed by
// typeid(T).name() when the node does not convert.
template <typename T>
T ConvertNodeAs(YamlNode node);

// The flag member of the family: converts a scalar text with ParseYamlBool, throwing
// "Can't convert node as b" when it is no flag.
bool ConvertTextAsFlag(std::string_view text);

// Lenient conversion: the member `key` of `node` (the node itself when `key` is empty), or the
// empty value of T when the member is missing or does not convert. Never throws a standard
// exception. Defined for the same types as ConvertNodeAs.
template <typename T>
T ReadNodeValue(YamlNode node, std::string_view key);

}  // namespace asset_discovery

#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "yaml/yaml_tree.h"

namespace asset_discovery {

// Protocol-stack key text to the host's protocol id, in ascending byte order of the keys (the
// order in which the keys go back to the host). Keys and ids are unique.
using ProtocolStackTable = std::map<std::string, int32_t, std::less<>>;

// Reads the protocol stack table document: every member of every member of the root is one
// key: id entry. Throws AssetException; every failure but an empty text comes wrapped in
// "Invalid asset protocol stack table format: \"...\"".
ProtocolStackTable CreateProtocolStackTable(std::string_view text);

// The member `name` of the map `node`. Throws std::runtime_error
// "Couldn't find subnode with name <name>" when there is none.
YamlNode FindSubnode(YamlNode node, std::string_view name);

}  // namespace asset_discovery

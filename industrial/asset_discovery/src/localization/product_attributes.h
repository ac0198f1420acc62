#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace asset_discovery {

// The attribute texts of the running product, in document order; repeated and empty texts stay.
using ProductAttributes = std::vector<std::string>;

// Reads the sequence under the root key "attributes". Throws AssetException, every failure
// wrapped in "invalid product attributes file structure: \"...\"".
ProductAttributes ReadProductAttributes(std::string_view text);

}  // namespace asset_discovery

#pragma once

#include <string_view>

namespace asset_discovery {

// A rule value left unspecified: the empty text or exactly "null" (no other spelling of null).
constexpr bool IsNullScalar(std::string_view text) {
  return text.empty() || text == "null";
}

}  // namespace asset_discovery

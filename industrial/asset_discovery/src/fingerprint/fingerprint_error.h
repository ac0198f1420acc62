#pragma once

#include <fmt/format.h>

#include <utility>

#include "common/asset_exception.h"

namespace asset_discovery {

// Throws AssetException with the formatted message; the fingerprint code words every refusal so.
template <typename... Args>
[[noreturn]] void ThrowAssetException(fmt::format_string<Args...> format, Args&&... args) {
  throw AssetException(fmt::format(format, std::forward<Args>(args)...));
}

}  // namespace asset_discovery

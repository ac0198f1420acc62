#pragma once

#include <stdexcept>
#include <string>

namespace asset_discovery {

// The one exception of rule, table, database and scanner-creation errors; its message is all it
// carries.
class AssetException : public std::runtime_error {
 public:
  explicit AssetException(const std::string& message) : std::runtime_error(message) {}
  explicit AssetException(const char* message) : std::runtime_error(message) {}
};

}  // namespace asset_discovery

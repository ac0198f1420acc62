#pragma once

#include <cstdint>
#include <string>

namespace asset_discovery {

// One localization id and its key text, as the factory lists them for the host.
struct LocalizationEntry {
  uint32_t id = 0;
  std::string key;

  bool operator==(const LocalizationEntry&) const = default;
};

}  // namespace asset_discovery

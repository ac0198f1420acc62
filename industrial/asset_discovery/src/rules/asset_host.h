#pragma once

#include <compare>
#include <cstdint>
#include <optional>

#include "rules/rule_vocabulary.h"

namespace asset_discovery {

// Whether a rule says its host is a router.
enum class RouterFlag : uint32_t {
  kNone = 0,  // the rule does not say
  kRouter = 1,
  kNotRouter = 2,
};

// The "host" map of a rule: what a hit of the rule tells about the host it names.
struct AssetHost {
  RouterFlag router = RouterFlag::kNone;
  HostKey key = HostKey::kNone;
  HostRole role = HostRole::kNone;
  std::optional<uint32_t> type;    // localization id of the host type text
  std::optional<uint32_t> vendor;  // localization id of the vendor text

  // All five fields, in this order; an absent id orders before a present one.
  friend bool operator==(const AssetHost&, const AssetHost&) = default;
  friend auto operator<=>(const AssetHost&, const AssetHost&) = default;
};

}  // namespace asset_discovery

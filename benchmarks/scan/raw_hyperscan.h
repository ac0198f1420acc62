#pragma once

#include <hs.h>

#include <array>
#include <cstddef>

#include "asset/asset_database.h"
#include "asset/hyperscan_database.h"
#include "shared/pdk_context/adapters/api8/packet.h"

namespace asset_discovery::bench {

// Hyperscan alone over the class databases of an asset database: the frame's class from its
// EtherType and IP protocol, one hs_scan of the host's payload with a match handler that does
// nothing. What the engine adds to this is its own cost. One thread at a time.
class RawHyperscanScanner {
 public:
  // Allocates one scratch per class database. Throws std::runtime_error when Hyperscan cannot.
  explicit RawHyperscanScanner(const AssetDatabase& database);

  // Returns hs_scan's status, or HS_SUCCESS when the frame's class has no database.
  hs_error_t Scan(const api8::Packet& packet);

  // The class of the frame, numbered as the protocol classes: 1 eth, 2 ipv4, 3 tcp, 4 udp,
  // 5 goose, 6 lldp, 7 cdp, 8 llc.
  static std::size_t FrameClass(const api8::Packet& packet) noexcept;

 private:
  std::array<const hs_database_t*, AssetDatabase::kClassCount> databases_{};
  std::array<HsScratchPtr, AssetDatabase::kClassCount> scratches_;
};

}  // namespace asset_discovery::bench

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "mac_vendor/vendor_database.h"
#include "reporting/scanner_base.h"
#include "reporting/scanner_context.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery {

// The six MAC bytes of `endpoint` as one 48-bit number, the first byte most significant.
uint64_t MacAddressValue(const api8::PacketEndpoint& endpoint) noexcept;

// Names the vendor of a packet's sender from its source MAC address: the rule of the longest
// matching prefix is reported, at most once per packet. One thread at a time; the database is
// shared read-only.
class VendorScanner {
 public:
  // Throws AssetException "Unable to create vendor scanner. Invalid vendor database" for a null
  // database.
  static std::unique_ptr<VendorScanner> Create(std::shared_ptr<const VendorDatabase> database,
                                               api8::IScannerCallback* callback,
                                               const ScannerContext& context);

  // `callback` is not owned. A null or uncompiled database makes every Scan a no-op.
  VendorScanner(std::shared_ptr<const VendorDatabase> database, api8::IScannerCallback* callback,
                const ScannerContext& context);

  // Looks up `source`'s MAC address; a hit is reported as the vendor header, then the rule's
  // description attributes (two reports), a miss not at all. Exceptions of match reporting pass
  // through.
  void Scan(const api8::PacketEndpoint& source, uint64_t timestampUs);

 private:
  // A frame's sender is nearly always one of the few seen just before: the database's answer
  // for each of the last addresses, misses included, direct-mapped by address.
  struct CachedLookup {
    uint64_t mac = kNoAddress;
    const VendorRule* rule = nullptr;
  };
  static constexpr uint64_t kNoAddress = uint64_t{1} << 48;  // above every 48-bit address
  static constexpr std::size_t kCacheSize = 8;

  const VendorRule* FindRule(uint64_t mac);

  ScannerBase base_;
  std::shared_ptr<const VendorDatabase> database_;
  std::array<CachedLookup, kCacheSize> cache_{};
};

}  // namespace asset_discovery

#include "mac_vendor/vendor_scanner.h"

#include <utility>

#include "common/asset_exception.h"
#include "mac_vendor/byte_jump_hash_table.h"

namespace asset_discovery {

uint64_t MacAddressValue(const api8::PacketEndpoint& endpoint) noexcept {
  uint64_t value = 0;
  for (const uint8_t byte : endpoint.mac) {
    value = value << 8 | byte;
  }
  return value;
}

std::unique_ptr<VendorScanner> VendorScanner::Create(std::shared_ptr<const VendorDatabase> database,
                                                     api8::IScannerCallback* callback,
                                                     const ScannerContext& context) {
  if (database == nullptr) {
    throw AssetException("Unable to create vendor scanner. Invalid vendor database");
  }
  return std::make_unique<VendorScanner>(std::move(database), callback, context);
}

VendorScanner::VendorScanner(std::shared_ptr<const VendorDatabase> database,
                             api8::IScannerCallback* callback, const ScannerContext& context)
    : base_(callback, context), database_(std::move(database)) {}

void VendorScanner::Scan(const api8::PacketEndpoint& source, uint64_t timestampUs) {
  if (database_ == nullptr || !database_->IsCompiled()) {
    return;
  }
  const VendorRule* rule = FindRule(MacAddressValue(source));
  if (rule == nullptr) {
    return;
  }
  base_.ReportVendorMatch(rule->common, timestampUs);
  base_.ReportVendorAttributes(rule->common, timestampUs);
}

const VendorRule* VendorScanner::FindRule(uint64_t mac) {
  // The top bits of the hash depend on every bit of the address, so one vendor's addresses
  // spread over the slots.
  constexpr int kSlotShift = 61;
  static_assert(kCacheSize == std::size_t{1} << (64 - kSlotShift));
  CachedLookup& slot = cache_[FibonacciKeyHash{}(mac) >> kSlotShift];
  if (slot.mac != mac) {
    slot = {mac, database_->FindRule(mac)};
  }
  return slot.rule;
}

}  // namespace asset_discovery

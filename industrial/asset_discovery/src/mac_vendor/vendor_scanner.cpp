#include "mac_vendor/vendor_scanner.h"

#include <utility>

#include "common/asset_exception.h"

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
  const VendorRule* rule = database_->FindRule(MacAddressValue(source));
  if (rule == nullptr) {
    return;
  }
  base_.ReportVendorMatch(rule->common, timestampUs);
  base_.ReportVendorAttributes(rule->common, timestampUs);
}

}  // namespace asset_discovery

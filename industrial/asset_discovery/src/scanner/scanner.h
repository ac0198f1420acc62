#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "asset/asset_scanner.h"
#include "fingerprint/fingerprint_scanner.h"
#include "mac_vendor/vendor_scanner.h"
#include "reporting/packet_payload.h"
#include "reporting/pattern_budget.h"
#include "reporting/scanner_context.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery {

// Result codes of the scanner operations besides success (0).
// Scan: the frame asks for the vendor lookup only, and there is no vendor sub-scanner.
inline constexpr int32_t kResultNoVendorScanner = static_cast<int32_t>(0x80000042u);
// Scan: an 802.3 frame without a usable LLC header, a frame to the CDP address whose headers
// give no LLC payload when there is no vendor sub-scanner, or a frame that made a rule hit fail
// (its other hits reported). GetLastRuleId: no rule hit yet.
inline constexpr int32_t kResultFailure = static_cast<int32_t>(0x8000004Bu);

// The destination of CDP frames.
inline constexpr std::array<uint8_t, 6> kCdpMulticastAddress{0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC};

// The scanner a host receives: skips the frames the flags mark, looks up the vendor of the
// source MAC address, sorts the frame into a ProtocolStackClass, cuts out its payload and runs
// the asset and fingerprint sub-scanners over it. One thread at a time.
class AssetDiscoveryScanner final : public api8::IScanner {
 public:
  // Any sub-scanner may be null. `lastMatch` is the record the sub-scanners report hits into,
  // `patternBudget` (not null) the budget their pattern searches draw on, refilled for every frame.
  AssetDiscoveryScanner(std::unique_ptr<AssetScanner> assetScanner,
                        std::unique_ptr<FingerprintScanner> fingerprintScanner,
                        std::unique_ptr<VendorScanner> vendorScanner,
                        std::shared_ptr<LastMatchRecord> lastMatch,
                        std::shared_ptr<PatternBudget> patternBudget);

  // Code 0, kResultNoVendorScanner or kResultFailure. Payload offsets outside the frame, and null
  // frame data with a non-zero length, throw PreconditionFailure (after the vendor lookup). A hit
  // that the frame's content makes fail (a pattern search or a post-processor) is given up and the
  // frame scanned on, with code kResultFailure; so is every hit that needs a pattern search once
  // the frame's pattern budget is spent. Exceptions of the host's callback and tracer
  // leave Scan.
  api8::Result Scan(const api8::Packet& packet) override;

  // Code 0 and the id of the latest hit in `*out`, or kResultFailure with `*out` untouched when
  // there was no hit yet. A null `out` throws PreconditionFailure.
  api8::Result GetLastRuleId(uint64_t* out) override;

  // The pattern budget as the last frame that got one left it: what its searches were granted
  // and took. For measuring what frames need.
  const PatternBudget& FramePatternBudget() const { return *patternBudget_; }

 private:
  // Destroyed in reverse: the budget, the record, then the vendor, fingerprint and asset
  // sub-scanners.
  std::unique_ptr<AssetScanner> assetScanner_;
  std::unique_ptr<FingerprintScanner> fingerprintScanner_;
  std::unique_ptr<VendorScanner> vendorScanner_;
  std::shared_ptr<LastMatchRecord> lastMatch_;
  std::shared_ptr<PatternBudget> patternBudget_;
};

}  // namespace asset_discovery

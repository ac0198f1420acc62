#pragma once

#include <memory>

#include "fingerprint/fingerprint_database.h"
#include "fingerprint/fingerprint_rule.h"
#include "reporting/packet_payload.h"
#include "reporting/scanner_base.h"
#include "reporting/scanner_context.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery {

// The FingerprintKey of a packet, from the IP flag bits, TCP flag bits and options bit of its
// flags.
FingerprintKey PacketFingerprintKey(api8::PacketFlags flags) noexcept;

// The fingerprint-rule matcher of one scanner: runs the BPF programs of the rules of the packet's
// exact FingerprintKey over the whole frame and reports the first rule that accepts it. Only TCP
// segments whose flags are exactly SYN, SYN+ACK or PSH+ACK are tested. One thread at a time; the
// database is shared read-only.
class FingerprintScanner {
 public:
  // Throws AssetException "Unable to create fingerprint scanner. Invalid fingerprint database"
  // for a null database. Whether it is compiled is not tested.
  static std::unique_ptr<FingerprintScanner> Create(
      std::shared_ptr<const FingerprintDatabase> fingerprintDatabase,
      api8::IScannerCallback* callback, const ScannerContext& context);

  // `callback` is not owned. A null or uncompiled database makes every Scan a no-op.
  FingerprintScanner(std::shared_ptr<const FingerprintDatabase> fingerprintDatabase,
                     api8::IScannerCallback* callback, const ScannerContext& context);

  // Tries the rules of the packet's key in the order they were added: a rule with ports needs the
  // source port of `source` in its source ports or the packet's destination port in its
  // destination ports; the first whose program accepts the frame is reported, and no other.
  // False when match reporting abandoned that hit (see ScannerBase::ReportRuleMatch); other
  // exceptions of match reporting pass through.
  bool Scan(const api8::PacketEndpoint& source, const api8::Packet& packet,
            const PacketPayload& payload);

 private:
  ScannerBase base_;
  std::shared_ptr<const FingerprintDatabase> fingerprintDatabase_;
};

}  // namespace asset_discovery

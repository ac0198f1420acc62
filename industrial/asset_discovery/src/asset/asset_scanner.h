#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "asset/asset_database.h"
#include "asset/hyperscan_database.h"
#include "reporting/packet_payload.h"
#include "reporting/scanner_base.h"
#include "reporting/scanner_context.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery {

class AssetScanner;

// What the Hyperscan match handler needs of one hs_scan call; lives on the stack of that call.
// `error` holds an exception raised while a match was reported: it must not unwind through
// Hyperscan's C frames, so the handler stops the scan and the scanner rethrows it afterwards.
struct HyperscanMatchContext {
  AssetScanner* scanner = nullptr;
  const api8::Packet* packet = nullptr;
  const PacketPayload* payload = nullptr;
  std::exception_ptr error;
};

// The asset-rule matcher of one scanner: port-only rules found by the packet's ports, then the
// pattern rules Hyperscan finds in the payload of the packet's class. Holds its own clone of each
// class database's scratch, so it serves one thread at a time; the database is shared read-only.
class AssetScanner {
 public:
  // Clones the scratch of every class that has a compiled database. Throws AssetException for a
  // null database, a database without classes, or a scratch that cannot be cloned.
  static std::unique_ptr<AssetScanner> Create(std::shared_ptr<const AssetDatabase> assetDatabase,
                                              api8::IScannerCallback* callback,
                                              const ScannerContext& context);

  // `scratches` holds one slot per class (null where the class has no database). `callback` is
  // not owned. A null `assetDatabase` makes every Scan a no-op.
  AssetScanner(std::shared_ptr<const AssetDatabase> assetDatabase,
               std::vector<HsScratchPtr> scratches, api8::IScannerCallback* callback,
               const ScannerContext& context);

  AssetScanner(const AssetScanner&) = delete;
  AssetScanner& operator=(const AssetScanner&) = delete;

  // Reports the port-only rules of the packet's two ports, then, for a non-empty payload of a
  // class with patterns, every pattern rule Hyperscan raises whose conditions the packet meets.
  // An exception of match reporting (the host callback included) leaves Scan.
  void Scan(const api8::Packet& packet, const PacketPayload& payload,
            ProtocolStackClass protocolClass);

  // Hyperscan's match handler; `matchContext` is a HyperscanMatchContext. Reports rule `id` when
  // it is a stored rule whose port, EtherType, IP protocol and LLC header conditions the packet
  // meets. Returns 0 to go on scanning, or non-zero after catching an exception, which it keeps
  // in the context.
  static int OnHyperscanMatch(unsigned int id, unsigned long long from, unsigned long long to,
                              unsigned int flags, void* matchContext) noexcept;

  // The number of scratch slots: one per protocol class of the database.
  std::size_t ScratchCount() const noexcept { return scratches_.size(); }
  // The scratch of `protocolClass`, or null.
  const hs_scratch_t* Scratch(std::size_t protocolClass) const noexcept {
    return protocolClass < scratches_.size() ? scratches_[protocolClass].get() : nullptr;
  }

 private:
  // The port-only rules filed under (class, source port), then under (class, destination port);
  // TCP and UDP packets only. A rule found by both ports is reported twice.
  void ScanPorts(const api8::Packet& packet, const PacketPayload& payload,
                 ProtocolStackClass protocolClass);
  // Reports rule `id` unless it is beyond the stored rules or the packet fails its conditions.
  void ReportMatch(unsigned int id, const api8::Packet& packet, const PacketPayload& payload);
  void ReportPortKey(uint32_t key, const PacketPayload& payload);

  ScannerBase base_;
  std::shared_ptr<const AssetDatabase> assetDatabase_;
  // Declared after the database share, so every scratch is released before it.
  std::vector<HsScratchPtr> scratches_;
};

}  // namespace asset_discovery

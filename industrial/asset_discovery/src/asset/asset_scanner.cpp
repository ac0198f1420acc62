/*
 * Matches one packet against the asset database and passes the hits to the reporting base. Create
 * clones the Hyperscan scratch of the protocol classes into slots that share the database's class
 * numbering. Scan first looks up the packet's two ports, then runs Hyperscan over the payload with
 * the database and scratch of its class. Hyperscan calls back into OnHyperscanMatch, and
 * ReportMatch checks the header conditions before a hit is reported. Since that happens inside
 * hs_scan, code reached from a report must not call Scan on the same scanner, whose scratch is
 * then in use.
 */
#include "asset/asset_scanner.h"

#include <utility>

#include "common/asset_exception.h"

namespace asset_discovery {

namespace {

constexpr uint8_t kIpProtocolTcp = 6;
constexpr uint8_t kIpProtocolUdp = 17;

bool IsTcpOrUdp(uint8_t ipProtocol) {
  return ipProtocol == kIpProtocolTcp || ipProtocol == kIpProtocolUdp;
}

// A rule with ports needs a TCP or UDP packet whose source port is one of its source ports or
// whose destination port is one of its destination ports.
bool MeetsPortCondition(const CommonRule& rule, const api8::Packet& packet) {
  // A rule without ports passes for packets of whatever IP protocol; the TCP or UDP requirement
  // applies only once a port is listed.
  if (rule.src_ports.empty() && rule.dst_ports.empty()) {
    return true;
  }
  return IsTcpOrUdp(packet.ipProtocol) &&
         rule.MatchesPorts(packet.source.port, packet.destination.port);
}

// The bytes at the layer-3 offset, packed as LlcHeader::llcBytes is (first byte lowest). The
// offset comes from the host, so the sum is formed in 64 bits before any byte is read.
bool MeetsLlcCondition(const LlcHeader& llc, const api8::Packet& packet) {
  // The length limit keeps the shift below within 32 bits. For offset 14 and length 3, a frame of
  // 17 bytes is just long enough and one of 16 fails.
  if (llc.llcLength > sizeof(uint32_t) ||
      uint64_t{packet.l3Offset} + llc.llcLength > packet.frameLength) {
    return false;
  }
  const uint8_t* bytes = packet.frameData + packet.l3Offset;
  uint32_t word = 0;
  for (uint64_t i = 0; i < llc.llcLength; ++i) {
    // Shifting by position gives the same word on hosts of either byte order: AA AA 03 becomes
    // 0xAA, then 0xAAAA, then 0x03AAAA.
    word |= uint32_t{bytes[i]} << (8 * i);
  }
  return word == llc.llcBytes;
}

// The conditions are joined by AND, and one the rule does not set counts as met. The LLC bytes
// come last, as the only check that reads frame data.
bool MeetsConditions(const AssetRule& rule, const api8::Packet& packet) {
  if (!MeetsPortCondition(rule.common, packet)) {
    return false;
  }
  if (rule.etherType.has_value() && *rule.etherType != packet.etherType) {
    return false;
  }
  if (rule.ipType.has_value() && *rule.ipType != packet.ipProtocol) {
    return false;
  }
  return !rule.llcHeader.has_value() || MeetsLlcCondition(*rule.llcHeader, packet);
}

}  // namespace

std::unique_ptr<AssetScanner> AssetScanner::Create(
    std::shared_ptr<const AssetDatabase> assetDatabase, api8::IScannerCallback* callback,
    const ScannerContext& context) {
  if (assetDatabase == nullptr) {
    throw AssetException("Unable to create asset scanner. Invalid asset database pointer");
  }
  const std::size_t classCount = assetDatabase->ClassCount();
  if (classCount == 0) {
    throw AssetException("Unable to create asset scanner. Invalid hyperscan database num");
  }
  std::vector<HsScratchPtr> scratches(classCount);
  for (std::size_t protocolClass = 0; protocolClass < classCount; ++protocolClass) {
    const HyperscanDatabase& classDatabase = assetDatabase->ClassDatabase(protocolClass);
    // A class with neither part keeps its null slot, and Scan returns before using it. A class
    // with a database but no scratch goes on to the clone call, whose failure raises the exception
    // below.
    if (classDatabase.Database() == nullptr && classDatabase.Scratch() == nullptr) {
      continue;
    }
    hs_scratch_t* clone = nullptr;
    if (classDatabase.CloneScratch(&clone) != HS_SUCCESS) {
      throw AssetException("Unable to create asset scanner. Unable to clone scratch");
    }
    // The slot takes ownership at once, so a failure in a later class releases the clones made so
    // far.
    scratches[protocolClass].reset(clone);
  }
  return std::make_unique<AssetScanner>(std::move(assetDatabase), std::move(scratches), callback,
                                        context);
}

AssetScanner::AssetScanner(std::shared_ptr<const AssetDatabase> assetDatabase,
                           std::vector<HsScratchPtr> scratches, api8::IScannerCallback* callback,
                           const ScannerContext& context)
    : base_(callback, context),
      assetDatabase_(std::move(assetDatabase)),
      scratches_(std::move(scratches)) {}

void AssetScanner::Scan(const api8::Packet& packet, const PacketPayload& payload,
                        ProtocolStackClass protocolClass) {
  if (assetDatabase_ == nullptr || !assetDatabase_->IsCompiled()) {
    return;
  }
  // Ports come before the payload checks, so a packet with an empty payload can still report
  // port-only rules.
  ScanPorts(packet, payload, protocolClass);

  const auto classIndex = static_cast<std::size_t>(protocolClass);
  // The class value comes from the caller and indexes both the databases and the scratch slots, so
  // it is checked against both counts.
  if (payload.size == 0 || classIndex >= assetDatabase_->ClassCount() ||
      classIndex >= scratches_.size()) {
    return;
  }
  const hs_database_t* classDatabase = assetDatabase_->ClassDatabase(classIndex).Database();
  hs_scratch_t* scratch = scratches_[classIndex].get();
  if (classDatabase == nullptr || scratch == nullptr) {
    return;
  }
  HyperscanMatchContext matchContext{this, &packet, &payload, nullptr};
  // Payloads are cut from 32-bit offsets, so their size fits Hyperscan's 32-bit length.
  hs_scan(classDatabase, reinterpret_cast<const char*>(payload.data),
          static_cast<unsigned int>(payload.size), 0, scratch, &AssetScanner::OnHyperscanMatch,
          &matchContext);
  // Rethrowing has to wait until hs_scan has returned; by then Hyperscan has released the scratch,
  // and the next Scan can use it again.
  if (matchContext.error) {
    std::rethrow_exception(matchContext.error);
  }
}

void AssetScanner::ScanPorts(const api8::Packet& packet, const PacketPayload& payload,
                             ProtocolStackClass protocolClass) {
  if (!IsTcpOrUdp(packet.ipProtocol)) {
    return;
  }
  // The cast relies on both enumerations numbering the classes alike, because port keys are built
  // from a ProtocolLayer.
  const auto layer = static_cast<ProtocolLayer>(protocolClass);
  ReportPortKey(MakePortKey(layer, packet.source.port), payload);
  ReportPortKey(MakePortKey(layer, packet.destination.port), payload);
}

int AssetScanner::OnHyperscanMatch(unsigned int id, unsigned long long /*from*/,
                                   unsigned long long /*to*/, unsigned int /*flags*/,
                                   void* matchContext) noexcept {
  auto& context = *static_cast<HyperscanMatchContext*>(matchContext);
  // The function is noexcept, so an exception that got past this catch-all would end the process.
  try {
    context.scanner->ReportMatch(id, *context.packet, *context.payload);
  } catch (...) {
    context.error = std::current_exception();
    return 1;  // stops hs_scan, which then returns HS_SCAN_TERMINATED
  }
  return 0;
}

void AssetScanner::ReportMatch(unsigned int id, const api8::Packet& packet,
                               const PacketPayload& payload) {
  if (id >= assetDatabase_->RuleCount()) {
    return;
  }
  const AssetRule& rule = assetDatabase_->Rule(id);
  // Hyperscan has seen the payload bytes only, so the conditions on ports and headers are checked
  // here, after the pattern has matched.
  if (MeetsConditions(rule, packet)) {
    base_.ReportRuleMatch(payload, rule.common);
  }
}

void AssetScanner::ReportPortKey(uint32_t key, const PacketPayload& payload) {
  // Null means that no rule is filed under this class and port, the usual outcome for a packet
  // without port-only rules.
  const RuleIndexSet* indexes = assetDatabase_->FindPortKey(key);
  if (indexes == nullptr) {
    return;
  }
  for (const uint32_t index : *indexes) {
    if (index < assetDatabase_->RuleCount()) {
      base_.ReportRuleMatch(payload, assetDatabase_->Rule(index).common);
    }
  }
}

}  // namespace asset_discovery

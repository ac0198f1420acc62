#include "fingerprint/fingerprint_scanner.h"

#include <pcap/pcap.h>

#include <cstddef>
#include <cstdint>
#include <utility>

#include "common/asset_exception.h"
#include "common/ethernet_header.h"
#include "rules/rule_vocabulary.h"

namespace asset_discovery {

namespace {

constexpr uint8_t kIpProtocolTcp = 6;
constexpr uint8_t kIpProtocolUdp = 17;

uint8_t IpFlagMaskOf(api8::PacketFlags flags) {
  uint8_t mask = 0;
  if (flags.Has(api8::PacketFlags::kIpReserved)) {
    mask |= kIpFlagRs;
  }
  if (flags.Has(api8::PacketFlags::kIpDontFragment)) {
    mask |= kIpFlagDf;
  }
  if (flags.Has(api8::PacketFlags::kIpMoreFragments)) {
    mask |= kIpFlagMf;
  }
  return mask;
}

// The flag combinations that fingerprints are written for.
bool IsFingerprintedSegment(uint8_t tcpFlags) {
  return tcpFlags == kTcpFlagSyn || tcpFlags == (kTcpFlagSyn | kTcpFlagAck) ||
         tcpFlags == (kTcpFlagPsh | kTcpFlagAck);
}

bool HasPorts(const CommonRule& rule) {
  return !rule.src_ports.empty() || !rule.dst_ports.empty();
}

constexpr std::size_t kTcpDataOffsetAt = 12;

// The TCP data offset that the programs read: their "ip" branch finds IPv4 right behind the
// Ethernet header, their "vlan" branch behind one 802.1Q, 802.1ad or 0x9100 tag, and TCP behind
// the IPv4 header length as the frame gives it. A walk that ends elsewhere (more tags, HSR, MPLS)
// passes neither branch, so its offset only passes over programs that refuse the frame anyway.
// 0 when the walk finds no IPv4 or the frame ends first; then the programs alone decide.
uint8_t FrameTcpDataOffset(const uint8_t* frame, std::size_t length) {
  const EthernetHeaderView ethernet = ParseEthernetHeader(frame, length);
  const std::size_t ip = ethernet.llcOrNetworkOffset;
  if (!ethernet.insideRegion || ethernet.typeOrLength != kEtherTypeIpv4 || ip >= length) {
    return 0;
  }
  const std::size_t at = ip + 4 * (frame[ip] & 0x0fu) + kTcpDataOffsetAt;
  return at < length ? static_cast<uint8_t>(frame[at] >> 4) : 0;
}

// False only when the rule requires a data offset the frame does not have.
bool MayAcceptDataOffset(const FingerprintRule& rule, uint8_t frameDataOffset) {
  return rule.tcpDataOffset == 0 || frameDataOffset == 0 || rule.tcpDataOffset == frameDataOffset;
}

}  // namespace

FingerprintKey PacketFingerprintKey(api8::PacketFlags flags) noexcept {
  return FingerprintKey(IpFlagMaskOf(flags), api8::TcpHeaderFlagsOf(flags),
                        flags.Has(api8::PacketFlags::kTcpOptions));
}

std::unique_ptr<FingerprintScanner> FingerprintScanner::Create(
    std::shared_ptr<const FingerprintDatabase> fingerprintDatabase,
    api8::IScannerCallback* callback, const ScannerContext& context) {
  if (fingerprintDatabase == nullptr) {
    throw AssetException("Unable to create fingerprint scanner. Invalid fingerprint database");
  }
  return std::make_unique<FingerprintScanner>(std::move(fingerprintDatabase), callback, context);
}

FingerprintScanner::FingerprintScanner(
    std::shared_ptr<const FingerprintDatabase> fingerprintDatabase,
    api8::IScannerCallback* callback, const ScannerContext& context)
    : base_(callback, context), fingerprintDatabase_(std::move(fingerprintDatabase)) {}

bool FingerprintScanner::Scan(const api8::PacketEndpoint& source, const api8::Packet& packet,
                              const PacketPayload& payload) {
  if (fingerprintDatabase_ == nullptr || !fingerprintDatabase_->IsCompiled()) {
    return true;
  }
  if (packet.ipProtocol != kIpProtocolTcp && packet.ipProtocol != kIpProtocolUdp) {
    return true;
  }
  const api8::PacketFlags flags = packet.packetFlags;
  // Read once: most segments are PSH+ACK and pass this test, so the key is built for nearly
  // every TCP packet.
  const uint8_t tcpFlags = api8::TcpHeaderFlagsOf(flags);
  if (!IsFingerprintedSegment(tcpFlags)) {
    return true;
  }
  const FingerprintDatabase::RuleList* rules = fingerprintDatabase_->FindBucket(
      FingerprintKey(IpFlagMaskOf(flags), tcpFlags, flags.Has(api8::PacketFlags::kTcpOptions)));
  if (rules == nullptr) {
    return true;
  }
  // Captures never reach 4 GiB, so the length fits the header's 32 bits.
  pcap_pkthdr header{};
  header.caplen = static_cast<bpf_u_int32>(packet.frameLength);
  header.len = header.caplen;
  const uint16_t destinationPort = packet.destination.port;
  const uint8_t dataOffset = FrameTcpDataOffset(packet.frameData, packet.frameLength);
  for (const FingerprintRule& rule : *rules) {
    if (!MayAcceptDataOffset(rule, dataOffset)) {
      continue;
    }
    if (HasPorts(rule.common) && !rule.common.MatchesPorts(source.port, destinationPort)) {
      continue;
    }
    if (pcap_offline_filter(rule.program.get(), &header, packet.frameData) != 0) {
      return base_.ReportRuleMatch(payload, rule.common);
    }
  }
  return true;
}

}  // namespace asset_discovery

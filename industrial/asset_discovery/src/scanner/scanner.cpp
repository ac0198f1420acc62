#include "scanner/scanner.h"

#include <optional>
#include <utility>

#include "common/ethernet_header.h"
#include "common/precondition.h"

namespace asset_discovery {

using component_framework::Result;

namespace {

constexpr const char* kSource = "asset_discovery/src/scanner/scanner.cpp";

constexpr uint16_t kEtherTypeGoose = 0x88B8;
constexpr uint16_t kEtherTypeLldp = 0x88CC;

constexpr uint8_t kIpProtocolTcp = 6;
constexpr uint8_t kIpProtocolUdp = 17;

// The payload the host's offsets describe. Offsets outside the frame, and a frame length without
// frame data, are the host's fault and are refused before any pointer into the frame is formed.
PacketPayload CheckedPayload(const api8::Packet& packet) {
  const uint64_t offset = packet.payloadBegin;
  const uint64_t count = static_cast<uint32_t>(packet.payloadEnd - packet.payloadBegin);
  Expects(packet.frameData != nullptr || packet.frameLength == 0, kSource, __LINE__);
  Expects(offset <= packet.frameLength && count <= packet.frameLength - offset, kSource, __LINE__);
  return {count, packet.frameData + offset, packet.timestampUs};
}

bool IsCdpDestination(const api8::Packet& packet) {
  return packet.destination.mac == kCdpMulticastAddress;
}

// The LLC payload of the region [l2Offset, l2End). A region that is not inside the frame gives
// none, as a walk that fails does.
bool FindLlcPayload(const api8::Packet& packet, PacketPayload& payload) {
  if (packet.l2Offset > packet.l2End || packet.l2End > packet.frameLength) {
    return false;
  }
  const EthernetHeaderView view =
      ParseEthernetHeader(packet.frameData + packet.l2Offset, packet.l2End - packet.l2Offset);
  if (!view.HasLlcPayload()) {
    return false;
  }
  const std::span<const uint8_t> llcPayload = view.LlcPayload();
  payload = {llcPayload.size(), llcPayload.data(), packet.timestampUs};
  return true;
}

ProtocolStackClass Ipv4Class(uint8_t ipProtocol) {
  switch (ipProtocol) {
    case kIpProtocolTcp:
      return ProtocolStackClass::kTcp;
    case kIpProtocolUdp:
      return ProtocolStackClass::kUdp;
    default:
      return ProtocolStackClass::kIpv4;
  }
}

// The class of the frame, with `payload` replaced by the LLC payload for CDP and 802.3 frames;
// nothing when such a frame has no usable LLC header.
std::optional<ProtocolStackClass> Classify(const api8::Packet& packet, PacketPayload& payload) {
  switch (packet.etherType) {
    case kEtherTypeLldp:
      return ProtocolStackClass::kLldp;
    case kEtherTypeGoose:
      return ProtocolStackClass::kGoose;
    case kEtherTypeIpv4:
      return Ipv4Class(packet.ipProtocol);
    default:
      break;
  }
  if (IsCdpDestination(packet)) {
    return FindLlcPayload(packet, payload) ? std::optional(ProtocolStackClass::kCdp) : std::nullopt;
  }
  if (packet.etherType != 0) {
    return ProtocolStackClass::kEth;
  }
  return FindLlcPayload(packet, payload) ? std::optional(ProtocolStackClass::kLlc) : std::nullopt;
}

}  // namespace

AssetDiscoveryScanner::AssetDiscoveryScanner(std::unique_ptr<AssetScanner> assetScanner,
                                             std::unique_ptr<FingerprintScanner> fingerprintScanner,
                                             std::unique_ptr<VendorScanner> vendorScanner,
                                             std::shared_ptr<LastMatchRecord> lastMatch,
                                             std::shared_ptr<PatternBudget> patternBudget)
    : assetScanner_(std::move(assetScanner)),
      fingerprintScanner_(std::move(fingerprintScanner)),
      vendorScanner_(std::move(vendorScanner)),
      lastMatch_(std::move(lastMatch)),
      patternBudget_(std::move(patternBudget)) {}

Result AssetDiscoveryScanner::Scan(const api8::Packet& packet) {
  const api8::PacketFlags flags = packet.packetFlags;
  if (flags.Has(api8::PacketFlags::kSkip) && !flags.Has(api8::PacketFlags::kForceScan)) {
    return Result(0);
  }
  if (vendorScanner_ != nullptr) {
    vendorScanner_->Scan(packet.source, packet.timestampUs);
  }
  if (flags.Has(api8::PacketFlags::kVendorOnly)) {
    return Result(vendorScanner_ != nullptr ? 0 : kResultNoVendorScanner);
  }

  PacketPayload payload = CheckedPayload(packet);
  const std::optional<ProtocolStackClass> protocolClass = Classify(packet, payload);
  if (!protocolClass.has_value()) {
    // The vendor lookup was all a CDP frame could give, and it ran.
    const bool vendorServed = IsCdpDestination(packet) && vendorScanner_ != nullptr;
    return Result(vendorServed ? 0 : kResultFailure);
  }
  patternBudget_->Refill(payload.size);
  bool complete = true;
  if (assetScanner_ != nullptr) {
    complete = assetScanner_->Scan(packet, payload, *protocolClass);
  }
  if (fingerprintScanner_ != nullptr) {
    complete = fingerprintScanner_->Scan(packet.source, packet, payload) && complete;
  }
  return Result(complete ? 0 : kResultFailure);
}

Result AssetDiscoveryScanner::GetLastRuleId(uint64_t* out) {
  Expects(out != nullptr, kSource, __LINE__);
  if (lastMatch_ == nullptr || !lastMatch_->has_value()) {
    return Result(kResultFailure);
  }
  *out = **lastMatch_;
  return Result(0);
}

}  // namespace asset_discovery

#include "common/ethernet_header.h"

namespace asset_discovery {

namespace {

constexpr uint16_t kTpidVlan = 0x8100;
constexpr uint16_t kTpidQinQLegacy = 0x9100;
constexpr uint16_t kTpidServiceVlan = 0x88A8;
constexpr uint16_t kEtherTypeHsr = 0x892F;
constexpr uint16_t kEtherTypeMplsUnicast = 0x8847;
constexpr uint16_t kEtherTypeMplsMulticast = 0x8848;

// Behind the two MAC addresses and the first type or length field.
constexpr std::size_t kEthernetHeaderSize = 14;
constexpr std::size_t kMplsLabelSize = 4;
constexpr std::size_t kShortLlcHeaderSize = 3;
constexpr std::size_t kLongLlcHeaderSize = 4;
// Both low bits of the first LLC control byte set: an unnumbered (U-format) frame, whose control
// field is one byte. Information and supervisory frames have two control bytes.
constexpr uint8_t kLlcFormatBits = 0x03;
constexpr uint8_t kLlcUnnumberedFormat = 0x03;

uint16_t ReadBigEndian16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

// The bytes a tag with this type field occupies behind it; 0 for anything but a tag.
std::size_t TagSize(uint16_t type) {
  switch (type) {
    case kTpidVlan:
    case kTpidQinQLegacy:
    case kTpidServiceVlan:
      return 4;
    case kEtherTypeHsr:
      return 6;
    default:
      return 0;
  }
}

bool IsMpls(uint16_t type) {
  return type == kEtherTypeMplsUnicast || type == kEtherTypeMplsMulticast;
}

// Steps over the labels from view.llcOrNetworkOffset up to the one with the bottom-of-stack bit.
// False when a label is cut off by the region's end.
bool SkipMplsLabels(EthernetHeaderView& view) {
  while (view.regionSize - view.llcOrNetworkOffset >= kMplsLabelSize) {
    const bool bottomOfStack = (view.region[view.llcOrNetworkOffset + 2] & 0x01) != 0;
    view.llcOrNetworkOffset += kMplsLabelSize;
    if (bottomOfStack) {
      view.typeOrLength = kEtherTypeIpv4;
      return true;
    }
  }
  return false;
}

std::size_t LlcHeaderLength(const EthernetHeaderView& view) {
  const uint8_t control = view.region[view.llcOrNetworkOffset + 2];
  return (control & kLlcFormatBits) == kLlcUnnumberedFormat ? kShortLlcHeaderSize
                                                            : kLongLlcHeaderSize;
}

}  // namespace

EthernetHeaderView ParseEthernetHeader(const uint8_t* start, std::size_t size) noexcept {
  EthernetHeaderView view;
  view.region = start;
  view.regionSize = size;
  if (size < kEthernetHeaderSize) {
    return view;
  }
  view.llcOrNetworkOffset = kEthernetHeaderSize;
  view.typeOrLength = ReadBigEndian16(start + view.llcOrNetworkOffset - 2);
  while (true) {
    if (IsMpls(view.typeOrLength)) {
      view.insideRegion = SkipMplsLabels(view);
      return view;
    }
    const std::size_t tagSize = TagSize(view.typeOrLength);
    if (tagSize == 0) {
      break;
    }
    // A tag reaching beyond the region fails the walk; this also covers an 802.1Q tag whose
    // control field is cut off.
    if (size - view.llcOrNetworkOffset < tagSize) {
      return view;
    }
    view.llcOrNetworkOffset += tagSize;
    view.typeOrLength = ReadBigEndian16(start + view.llcOrNetworkOffset - 2);
  }
  view.insideRegion = true;
  return view;
}

bool EthernetHeaderView::HasLlcPayload() const noexcept {
  if (!insideRegion || regionSize - llcOrNetworkOffset < kShortLlcHeaderSize) {
    return false;
  }
  return typeOrLength >= LlcHeaderLength(*this) && typeOrLength <= regionSize - llcOrNetworkOffset;
}

std::span<const uint8_t> EthernetHeaderView::LlcPayload() const noexcept {
  if (!HasLlcPayload()) {
    return {};
  }
  const std::size_t headerLength = LlcHeaderLength(*this);
  return {region + llcOrNetworkOffset + headerLength, typeOrLength - headerLength};
}

}  // namespace asset_discovery

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "common/ethernet_header.h"
#include "support/frame_builder.h"

namespace asset_discovery::test {
namespace {

// Two MAC addresses followed by `rest`.
Bytes Raw(std::initializer_list<uint8_t> rest) {
  Bytes bytes(12 + rest.size(), 0x02);
  std::copy(rest.begin(), rest.end(), bytes.begin() + 12);
  return bytes;
}

Bytes Append(Bytes bytes, std::size_t count, uint8_t value) {
  bytes.insert(bytes.end(), count, value);
  return bytes;
}

struct WalkCase {
  std::string what;
  Bytes region;
  bool insideRegion;
  std::size_t llcOrNetworkOffset;      // checked when insideRegion
  std::optional<std::string> payload;  // the LLC payload; nothing when there is none
};

void PrintTo(const WalkCase& walkCase, std::ostream* out) {
  *out << walkCase.what;
}

class EthernetHeaderWalkTest : public ::testing::TestWithParam<WalkCase> {};

TEST_P(EthernetHeaderWalkTest, FindsTheLlcPayloadInsideTheRegionOnly) {
  const WalkCase& c = GetParam();
  const EthernetHeaderView view = ParseEthernetHeader(c.region.data(), c.region.size());
  EXPECT_EQ(view.insideRegion, c.insideRegion);
  if (c.insideRegion) {
    EXPECT_EQ(view.llcOrNetworkOffset, c.llcOrNetworkOffset);
  }
  EXPECT_EQ(view.HasLlcPayload(), c.payload.has_value());
  const std::span<const uint8_t> payload = view.LlcPayload();
  if (c.payload.has_value()) {
    EXPECT_EQ(std::string(payload.begin(), payload.end()), *c.payload);
  } else {
    EXPECT_TRUE(payload.empty());
  }
}

const Bytes kLongMplsFrame =
    Append(Raw({0x88, 0x47, 0x00, 0x01, 0x01, 0x40, 0x42, 0x42, 0x03}), 2048 - 3, 'x');

INSTANTIATE_TEST_SUITE_P(
    Walks, EthernetHeaderWalkTest,
    ::testing::Values(
        WalkCase{"three-byte header", Ethernet().Llc(0x42, 0x42, 0x03).Payload("abc").Build(), true,
                 14, "abc"},
        WalkCase{"padding behind the length",
                 Ethernet().Llc(0x42, 0x42, 0x03).Payload("abc").PadTo(60).Build(), true, 14,
                 "abc"},
        WalkCase{"four-byte header",
                 Ethernet().LlcTwoByteControl(0x42, 0x42, 0x0000).Payload("abc").Build(), true, 14,
                 "abc"},
        WalkCase{"control bit 1 clear", Ethernet().Llc(0x42, 0x42, 0x00).Payload("abc").Build(),
                 true, 14, "bc"},
        WalkCase{"802.1Q tag", Ethernet().Vlan(5).Llc(0x42, 0x42).Payload("abc").Build(), true, 18,
                 "abc"},
        WalkCase{"QinQ tags", Ethernet().QinQ(1, 2).Llc(0x42, 0x42).Payload("abc").Build(), true,
                 22, "abc"},
        WalkCase{"0x9100 tag", Ethernet().Tag(0x9100, 7).Llc(0x42, 0x42).Payload("abc").Build(),
                 true, 18, "abc"},
        WalkCase{"six-byte 0x892F tag",
                 Raw({0x89, 0x2F, 1, 2, 3, 4, 0x00, 0x06, 0x42, 0x42, 0x03, 'a', 'b', 'c'}), true,
                 20, "abc"},
        WalkCase{"MPLS: the length is 2048",
                 Raw({0x88, 0x47, 0x00, 0x01, 0x01, 0x40, 0x42, 0x42, 0x03, 'a'}), true, 18,
                 std::nullopt},
        WalkCase{"MPLS with 2048 bytes behind", kLongMplsFrame, true, 18,
                 std::string(2048 - 3, 'x')},
        WalkCase{"two MPLS labels", Raw({0x88, 0x48, 0, 0, 0, 64, 0, 0, 1, 64, 0x42, 0x42, 0x03}),
                 true, 22, std::nullopt},
        WalkCase{"MPLS label cut off", Raw({0x88, 0x47, 0x00, 0x01, 0x01}), false, 0, std::nullopt},
        WalkCase{"no bottom of stack", Raw({0x88, 0x47, 0, 0, 0, 64}), false, 0, std::nullopt},
        WalkCase{"MPLS label up to the end", Raw({0x88, 0x47, 0, 0, 1, 64}), true, 18,
                 std::nullopt},
        WalkCase{"shorter than 14 bytes", Raw({0x00}), false, 0, std::nullopt},
        WalkCase{"802.1Q control field cut off", Raw({0x81, 0x00, 0x00}), false, 0, std::nullopt},
        WalkCase{"802.1Q tag up to the end", Raw({0x81, 0x00, 0x00, 0x05, 0x00, 0x03}), true, 18,
                 std::nullopt},
        WalkCase{"0x892F tag cut off", Raw({0x89, 0x2F, 1, 2, 3, 4, 0x00}), false, 0, std::nullopt},
        WalkCase{"length below the header",
                 Ethernet().Llc(0x42, 0x42).LengthField(2).Payload("abc").Build(), true, 14,
                 std::nullopt},
        WalkCase{"length beyond the region",
                 Ethernet().Llc(0x42, 0x42).LengthField(7).Payload("abc").Build(), true, 14,
                 std::nullopt},
        WalkCase{"two bytes of header", Raw({0x00, 0x02, 0x42, 0x42}), true, 14, std::nullopt}),
    [](const auto& info) {
      std::string name;
      for (const char c : info.param.what) {
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      }
      return name;
    });

struct ControlCase {
  const char* what;
  Bytes llcHeader;  // DSAP, SSAP and the control field
  std::size_t headerLength;
};

// Unnumbered frames (both low control bits set) have one control byte; information frames
// (bit 0 clear, bit 1 the low bit of the send sequence) and supervisory frames (bits 01) two.
TEST(EthernetHeaderLlcTest, ControlFieldFormatSetsTheHeaderLength) {
  const std::vector<ControlCase> cases = {
      {"U-frame UI, 0x03", {0xF0, 0xF0, 0x03}, 3},
      {"U-frame SABME, 0x6F", {0xF0, 0xF0, 0x6F}, 3},
      {"I-frame, send sequence 1, 0x02", {0xF0, 0xF0, 0x02, 0x00}, 4},
      {"I-frame, send sequence 127, 0xFE", {0xF0, 0xF0, 0xFE, 0x00}, 4},
      {"S-frame RR, 0x01", {0xF0, 0xF1, 0x01, 0x01}, 4},
      {"I-frame, send sequence 0, 0x00", {0xF0, 0xF0, 0x00, 0x02}, 4},
  };
  const std::string payload = "NetBIOS";
  for (const auto& [what, llcHeader, headerLength] : cases) {
    Bytes llc = llcHeader;
    llc.insert(llc.end(), payload.begin(), payload.end());
    const auto length = static_cast<uint8_t>(llc.size());
    Bytes region = Raw({0x00, length});
    region.insert(region.end(), llc.begin(), llc.end());
    region.resize(60, 0);  // padding behind the 802.3 length

    const EthernetHeaderView view = ParseEthernetHeader(region.data(), region.size());
    ASSERT_TRUE(view.HasLlcPayload()) << what;
    const std::span<const uint8_t> found = view.LlcPayload();
    EXPECT_EQ(std::string(found.begin(), found.end()), payload) << what;
    EXPECT_EQ(found.data() - region.data(), static_cast<std::ptrdiff_t>(14 + headerLength)) << what;

    // An 802.3 length that covers the control byte but not a second one: no payload for the
    // two-byte formats.
    region[13] = 3;
    EXPECT_EQ(ParseEthernetHeader(region.data(), region.size()).HasLlcPayload(), headerLength == 3)
        << what;
  }
}

}  // namespace
}  // namespace asset_discovery::test

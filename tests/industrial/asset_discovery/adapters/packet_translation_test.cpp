/*
 * Checks how packet records are rewritten between API versions, byte by byte. RecordContent holds
 * the field values, and ImageOf() lays them out by explicit offsets, so the expectation does not
 * depend on the record types under test. FromImage() turns such bytes into a record, which goes
 * through a single translation step, the whole adapter chain or the API-8 scanner proxy. The
 * result is turned back into bytes and compared with an image built from the expected content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "adapter_chain.h"
#include "fake_api.h"
#include "shared/pdk_context/adapters/api2/asset_discovery_adapter_proxies.h"
#include "shared/pdk_context/adapters/packet_conversion.h"
#include "support/recording_callback_versions.h"

namespace asset_discovery::test {
namespace {

using industrial_pdk::AssetDiscoveryApi;
using Image = std::vector<uint8_t>;

// Each name gives the size of the record in bytes.
enum class Layout { k96, k104, k120 };

// Versions up to 2 use 96 bytes, 3 to 6 use 104, and 7 onwards 120. So the layout changes in the
// steps from 2 to 3 and from 6 to 7, and the steps in between keep every offset.
constexpr Layout LayoutOf(unsigned version) {
  return version <= 2 ? Layout::k96 : version <= 6 ? Layout::k104 : Layout::k120;
}

template <size_t N>
constexpr std::array<uint8_t, N> Ramp(uint8_t first) {
  std::array<uint8_t, N> bytes{};
  for (size_t i = 0; i < N; ++i) {
    bytes[i] = static_cast<uint8_t>(first + i);
  }
  return bytes;
}

// Only the address goes into the record; the images do not depend on the contents.
const uint8_t kFrame[64] = {};

// What a host writes into a record, whatever its layout; every byte distinct where it can be.
struct RecordContent {
  uint64_t frameLength = 0x0102030405060708;
  const uint8_t* frameData = kFrame;
  uint64_t timestampUs = 1'700'000'000'123'456;
  std::array<uint8_t, 8> source = {0x00, 0x1B, 0x1B, 0xAA, 0xBB, 0xCC, 0xF6, 0x01};
  std::array<uint8_t, 8> destination = {0x01, 0x00, 0x0C, 0xCC, 0xCC, 0xCC, 0x00, 0xC0};
  std::array<uint8_t, 8> hostData40 = Ramp<8>(0x40);
  uint16_t etherType = 0x0800;
  uint8_t ipProtocol = 6;
  std::array<uint8_t, 2> hostData51 = {0x51, 0x52};
  std::array<uint8_t, 8> hostData53 = Ramp<8>(0x53);  // from API 3 on
  std::array<uint8_t, 3> flags = {0x00, 0x40, 0x02};  // bits 14 and 17
  std::array<uint8_t, 16> hostData16 = Ramp<16>(0x60);
  std::array<uint8_t, 8> hostData8 = Ramp<8>(0x80);
  // Neither 0 nor 1, so a step that copies the byte unchanged differs from one that normalizes it.
  uint8_t boolean = 2;
  // Not zero, so padding that is copied along shows up in the result.
  uint8_t padding = 0xEE;
  // Every value has to fit 16 bits, since the two smaller layouts store them that way. 0xFFFF and
  // 0x8001 have the top bit set and would expose a widening that extends the sign.
  std::array<uint32_t, 7> offsets = {14, 34, 0xFFFF, 0x8001, 0x1234, 54, 0xFFFF};
};

// The bytes of `content` at the places of `layout`, written independently of the record types.
Image ImageOf(Layout layout, const RecordContent& content) {
  Image image(layout == Layout::k96 ? 96 : layout == Layout::k104 ? 104 : 120, 0);
  // Writes the lowest byte first, so 0x0800 at offset 48 becomes 00 08. Comparing with a record's
  // memory therefore presumes a little-endian machine. Widening to 64 bits first keeps shifts of
  // up to 56 bits defined.
  const auto put = [&image](size_t offset, auto value) {
    for (size_t i = 0; i < sizeof(value); ++i) {
      image[offset + i] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * i));
    }
  };
  const auto putBytes = [&image](size_t offset, const auto& bytes) {
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<ptrdiff_t>(offset));
  };
  put(0, content.frameLength);
  put(8, reinterpret_cast<uintptr_t>(content.frameData));
  put(16, content.timestampUs);
  putBytes(24, content.source);
  putBytes(32, content.destination);
  putBytes(40, content.hostData40);
  put(48, content.etherType);
  image[50] = content.ipProtocol;
  putBytes(51, content.hostData51);
  // From API 3 on, eight bytes are inserted at offset 53 and everything behind them moves: the
  // flags from 53 to 61, the boolean from 80 to 88.
  const size_t shift = layout == Layout::k96 ? 0 : 8;
  if (layout != Layout::k96) {
    putBytes(53, content.hostData53);
  }
  putBytes(53 + shift, content.flags);
  putBytes(56 + shift, content.hostData16);
  putBytes(72 + shift, content.hostData8);
  image[80 + shift] = content.boolean;
  if (layout == Layout::k120) {
    // Bytes 89 to 91 fill the gap up to 92, where the 4-byte offsets start aligned. Seven of them
    // end exactly at byte 120.
    std::fill_n(image.begin() + 89, 3, content.padding);
    for (size_t i = 0; i < content.offsets.size(); ++i) {
      put(92 + 4 * i, content.offsets[i]);
    }
  } else {
    image[81 + shift] = content.padding;
    for (size_t i = 0; i < content.offsets.size(); ++i) {
      // Here the offsets take two bytes each and only one padding byte precedes them. In the
      // 104-byte layout they occupy 90 to 103.
      put(82 + shift + 2 * i, static_cast<uint16_t>(content.offsets[i]));
    }
  }
  return image;
}

template <typename Packet>
Packet FromImage(const Image& image) {
  Packet packet;
  EXPECT_EQ(image.size(), sizeof(packet));
  // The smaller of the two sizes bounds the copy, so a size mismatch is reported by the
  // expectation above and does not run past either buffer.
  std::memcpy(&packet, image.data(), std::min(image.size(), sizeof(packet)));
  return packet;
}

// Copies the whole object including its padding, which lets the tests check that padding was
// cleared.
template <typename Packet>
Image ImageOf(const Packet& packet) {
  Image image(sizeof(packet));
  std::memcpy(image.data(), &packet, sizeof(packet));
  return image;
}

template <typename VersionConstant>
class PacketTranslationTest : public ::testing::Test {
 protected:
  static constexpr unsigned kVersion = VersionConstant::value;
  using Packet = typename AssetDiscoveryApi<kVersion>::Packet;
};

TYPED_TEST_SUITE(PacketTranslationTest, OlderApiVersions, ApiVersionName);

// One step, byte for byte: fields moved to the newer places, the boolean byte 0 or 1, no padding.
TYPED_TEST(PacketTranslationTest, EachStepWritesTheNextNewerLayout) {
  constexpr unsigned kVersion = TestFixture::kVersion;
  struct Case {
    uint8_t sent;
    uint8_t passed;
  };
  // Only 1 stays 1. The values 2 and 0xFF become 0, so the rule is "equal to 1" and not "different
  // from 0".
  for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 0}, Case{0xFF, 0}}) {
    SCOPED_TRACE(testing::Message() << "boolean byte " << int{c.sent});
    RecordContent content;
    content.boolean = c.sent;
    RecordContent expected = content;
    expected.boolean = c.passed;
    expected.padding = 0;
    if (kVersion == 2) {
      // The API-2 record has no place for these eight bytes, so the newer record must show zeros
      // there and not leftover memory.
      expected.hostData53 = {};
    }
    const auto newer = industrial_pdk::TranslatePacket<kVersion>(
        FromImage<typename TestFixture::Packet>(ImageOf(LayoutOf(kVersion), content)));
    EXPECT_EQ(ImageOf(newer), ImageOf(LayoutOf(kVersion + 1), expected));
  }
}

// A host's packet through the whole chain of scanner proxies, as the engine's scanner gets it.
TYPED_TEST(PacketTranslationTest, ReachesTheEngineInTheApi8Layout) {
  constexpr unsigned kVersion = TestFixture::kVersion;
  // Comes first so that it is destroyed last; the factory and the scanner update it from their
  // destructors.
  FakeApiState<8> engine;
  auto factory = AdapterChain<kVersion>(std::make_unique<FakeApi8Factory>(engine));
  RecordingCallbackApi<kVersion> host;
  auto scanner = factory->CreateScanner(&host);
  ASSERT_NE(scanner, nullptr);

  const RecordContent content;  // boolean byte 2, offsets up to 65535
  EXPECT_EQ(
      scanner->Scan(FromImage<typename TestFixture::Packet>(ImageOf(LayoutOf(kVersion), content)))
          .code,
      0);

  ASSERT_EQ(engine.packets.size(), 1u);
  const api8::Packet& received = engine.packets[0];
  RecordContent expected = content;
  expected.boolean = 0;
  expected.padding = 0;
  if (kVersion < 3) {
    expected.hostData53 = {};
  }
  EXPECT_EQ(ImageOf(received), ImageOf(Layout::k120, expected));
  // Read from the lowest byte up, the flag bytes 00 40 02 give 0x024000, which is bit 14 plus bit
  // 17.
  EXPECT_EQ(received.packetFlags.Value(), api8::PacketFlags::kSkip | api8::PacketFlags::kForceScan);
  // A 16-bit 0xFFFF must arrive as 65535 and not sign-extended to 0xFFFFFFFF.
  EXPECT_EQ(received.l2End, 65535u);
  EXPECT_EQ(received.payloadEnd, 65535u);
}

using Api8Translation =
    industrial_pdk::Translate<std::unique_ptr<api8::IScanner>, std::unique_ptr<api8::IScanner>>;
using Api8CallbackTranslation =
    industrial_pdk::Translate<std::unique_ptr<api8::IScannerCallback>, api8::IScannerCallback*>;

class Api8ScannerProxyTest : public ::testing::Test {
 protected:
  // Has to precede the proxy: the proxy owns the fake scanner, whose destructor counts in this
  // state.
  FakeApiState<8> engine;
  RecordingCallback host;
  Api8Translation::ScannerProxy proxy{
      std::make_unique<FakeScanner<8>>(engine),
      std::make_unique<Api8CallbackTranslation::ScannerCallbackProxy>(&host)};
};

TEST_F(Api8ScannerProxyTest, CopiesThePacketWithoutPaddingAndKeepsTheBooleanByte) {
  engine.scanCode = kFailureCode;
  const RecordContent content;  // boolean byte 2
  EXPECT_EQ(proxy.Scan(FromImage<api8::Packet>(ImageOf(Layout::k120, content))).code, kFailureCode);

  ASSERT_EQ(engine.packets.size(), 1u);
  // The boolean byte 2 stays in the expectation. Unlike the steps between versions, this proxy
  // does not normalize it.
  RecordContent expected = content;
  expected.padding = 0;
  EXPECT_EQ(ImageOf(engine.packets[0]), ImageOf(Layout::k120, expected));
}

TEST_F(Api8ScannerProxyTest, LastRuleIdComesFromTheInnerScanner) {
  // A start value that differs from kLastRuleId, so the failing call can be shown to leave it
  // untouched.
  uint64_t out = 7;
  engine.scanCode = kFailureCode;
  EXPECT_EQ(proxy.GetLastRuleId(&out).code, kFailureCode);
  EXPECT_EQ(out, 7u);

  engine.scanCode = 0;
  EXPECT_EQ(proxy.GetLastRuleId(&out).code, 0);
  EXPECT_EQ(out, FakeScanner<8>::kLastRuleId);
}

}  // namespace
}  // namespace asset_discovery::test

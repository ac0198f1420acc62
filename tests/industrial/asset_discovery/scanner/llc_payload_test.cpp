#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "scanner/scanner.h"
#include "scanning_fixture.h"
#include "support/frame_builder.h"
#include "support/pcap_replay.h"

// The LLC payload that the rules of 802.3 frames and of frames to the CDP address see: behind a
// one-byte control field for unnumbered frames, behind a two-byte one for information and
// supervisory frames.
namespace asset_discovery::test {
namespace {

// Rule 1 matches LLC payloads that start with "probe", rule 2 the same behind the CDP address.
class LlcPayloadTest : public ::testing::Test {
 protected:
  LlcPayloadTest() {
    callback_.armed = false;
    rules_.Asset(RuleWith(1, "protocols: [llc], prefilter: {pattern: '^probe'}"))
        .Asset(RuleWith(2, "protocols: [cdp], prefilter: {pattern: '^probe'}"));
    rules_.Compile();
    scanner_ = rules_.Scanner(&callback_);
  }

  std::vector<uint32_t> Reported(const Bytes& frame) {
    callback_.Clear();
    scanner_->Scan(HostPacket(frame));
    return ReportedRules(callback_);
  }

  RuleSet rules_;
  ThrowingCallback callback_;
  std::unique_ptr<AssetDiscoveryScanner> scanner_;
};

struct ControlCase {
  const char* what;
  FrameBuilder frame;
  std::vector<uint32_t> reported;
};

TEST_F(LlcPayloadTest, ControlFieldFormatSetsWhereThePayloadStarts) {
  auto cdp = [] { return Ethernet().Destination(kCdpMulticastMac); };
  const std::vector<ControlCase> cases = {
      {"U-frame, control 0x03", Ethernet().Llc(0xF0, 0xF0, 0x03).Payload("probe"), {1}},
      {"I-frame, send sequence 1: control 0x02 0x00",
       Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0x0200).Payload("probe"),
       {1}},
      {"S-frame, control 0x01 0x01",
       Ethernet().LlcTwoByteControl(0xF0, 0xF1, 0x0101).Payload("probe"),
       {1}},
      {"I-frame, send sequence 0: control 0x00 0x02",
       Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0x0002).Payload("probe"),
       {1}},
      {"I-frame, send sequence 127: control 0xFE 0x00",
       Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0xFE00).Payload("probe"),
       {1}},
      {"U-frame SABME, control 0x6F", Ethernet().Llc(0xF0, 0xF0, 0x6F).Payload("probe"), {1}},
      // The byte behind a one-byte control field belongs to the payload.
      {"U-frame, control 0x03, then x", Ethernet().Llc(0xF0, 0xF0, 0x03).Payload("xprobe"), {}},
      {"I-frame to the CDP address, control 0x02 0x00",
       cdp().LlcTwoByteControl(0xAA, 0xAA, 0x0200).Payload("probe"),
       {2}},
      {"U-frame to the CDP address, control 0x03",
       cdp().Llc(0xAA, 0xAA, 0x03).Payload("probe"),
       {2}},
  };
  for (const ControlCase& c : cases) {
    EXPECT_EQ(Reported(c.frame.Build()), c.reported) << c.what;
    EXPECT_EQ(Reported(FrameBuilder(c.frame).Vlan(9).Build()), c.reported) << c.what << ", tagged";
  }
}

// NetBEUI over LLC: every NetBIOS frame that carries data starts with its header, a two-byte
// length and the delimiter 0xFF 0xEF, whichever control format carries it.
TEST(LlcPayloadCaptureTest, EveryNetbiosHeaderOfACaptureIsFound) {
  const std::filesystem::path path = SharedCapturePath("ntop+nDPI/dos_win98_smb_netbeui.pcap");
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "no capture " << path;
  }
  RuleSet rules;
  rules.Asset(RuleWith(1, R"(protocols: [llc], prefilter: {pattern: '^..\xff\xef', flags: s})"));
  rules.Compile();
  RecordingCallback callback;
  const std::unique_ptr<AssetDiscoveryScanner> scanner = rules.Scanner(&callback);

  const CaptureReplay replay(path);
  size_t withData = 0;
  size_t oddInformationFrames = 0;
  size_t found = 0;
  for (size_t i = 0; i < replay.Frames().size(); ++i) {
    const Bytes& frame = replay.Frames()[i].bytes;
    if (frame.size() < 17) {
      continue;
    }
    const unsigned length = frame[12] << 8 | frame[13];
    // Unnumbered frames without data have 3 bytes of LLC, supervisory frames 4.
    if (length > 1500 || frame[14] != 0xF0 || length <= 4) {
      continue;
    }
    ++withData;
    if ((frame[16] & 0x03) == 0x02) {
      ++oddInformationFrames;
    }
    callback.Clear();
    scanner->Scan(replay.Packets()[i]);
    found += ReportedRules(callback).size();
  }
  ASSERT_GT(oddInformationFrames, 0u) << "the capture has no I-frame of an odd send sequence";
  EXPECT_EQ(found, withData);
}

}  // namespace
}  // namespace asset_discovery::test

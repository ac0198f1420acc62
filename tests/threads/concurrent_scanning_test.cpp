#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "load_fixture.h"

// Scanners of one factory on many threads at once: the databases are shared read-only, so every
// scanner must report exactly what a scanner alone reports, while the host's tracer, profiler and
// counters are called from all threads together.
namespace asset_discovery::test {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;

constexpr int kThreads = 8;
constexpr int kRounds = 20;
constexpr size_t kCaptureFrames = 4000;

class ConcurrentScanningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(factory_.get(), nullptr);
    // Every rule loaded.
    ASSERT_THAT(tracer_.TextsAt(300), IsEmpty());
  }

  // Scans `packets` on kThreads threads at once, then alone, and compares every thread's log,
  // the trace lines and the hit counts with the single-threaded run. The threads go first, so
  // that what scanning builds on first use is built while they race.
  void ExpectSameOnEveryThread(std::span<const api8::Packet> packets) {
    tracer_.Clear();
    const std::vector<ScanLog> logs = ScanOnThreads(*factory_.get(), packets, kThreads);
    const std::vector<std::string> threadLines = SortedLines(tracer_);
    const std::map<uint32_t, uint64_t> threadHits = HitCounts();

    tracer_.Clear();
    const ScanLog alone = ScanFrames(*factory_.get(), packets);
    ASSERT_EQ(alone.error, "");
    ASSERT_GT(CallCount(alone), 0u);
    for (size_t thread = 0; thread < logs.size(); ++thread) {
      EXPECT_TRUE(SameLog(alone, logs[thread])) << "thread " << thread;
    }
    EXPECT_EQ(threadLines, Repeated(SortedLines(tracer_), kThreads));
    for (const auto& [ruleId, hits] : HitCounts()) {
      EXPECT_EQ(threadHits.at(ruleId), (hits - threadHits.at(ruleId)) * kThreads)
          << "rule " << ruleId;
    }
  }

  // The hits counted so far, by rule.
  std::map<uint32_t, uint64_t> HitCounts() const {
    std::map<uint32_t, uint64_t> hits;
    for (const uint32_t ruleId : kAllRuleIds) {
      hits[ruleId] = profiler_.Total(CountCounterName(ruleId));
    }
    return hits;
  }

  RecordingTracer tracer_;
  CountingProfiler profiler_;
  PluginFactory factory_{LoadTexts{}, &tracer_, &profiler_};
};

TEST_F(ConcurrentScanningTest, EveryThreadSeesWhatOneScannerAloneSees) {
  const CaptureReplay replay = EveryClassReplay(kRounds);
  ExpectSameOnEveryThread(replay.Packets());
  // The frames fire every rule, so every matcher and every kind of report ran concurrently.
  const std::vector<std::string> created = profiler_.Created();
  for (const uint32_t ruleId : kAllRuleIds) {
    EXPECT_THAT(created, Contains(CountCounterName(ruleId)));
  }
}

TEST_F(ConcurrentScanningTest, EveryThreadSeesTheSameOfARealCapture) {
  const std::filesystem::path path = SharedCapturePath("bench/ics-mixed.pcap");
  if (!std::filesystem::exists(path)) {
    GTEST_SKIP() << "no capture " << path;
  }
  const CaptureReplay replay = FirstFramesOf(path, kCaptureFrames);
  ExpectSameOnEveryThread(replay.Packets());
}

}  // namespace
}  // namespace asset_discovery::test

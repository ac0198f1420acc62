/*
 * Tests how rule hits are counted and timed for a host's profiler, and how the counters are looked
 * up. A hit sample reads the clock when it is made and again when finished, then adds to a count
 * and a time counter through RuleProfiler, which creates each counter on first use and keeps it. A
 * preset clock makes the times exact. The last tests compare the software and SSE4.2 hashes of the
 * counter keys with each other and with a bitwise reference.
 */
#include "reporting/samplers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/counting_profiler.h"

namespace asset_discovery {
namespace {

using test::CountingProfiler;

// A clock that hands out preset ticks and counts how often it was read.
struct FakeClock {
  // The state is static because the clock is passed as a plain function in a template argument.
  // Tests share it, so each one that takes samples has to call Reset first.
  static inline std::vector<uint64_t> ticks;
  static inline size_t reads = 0;
  // Reading past the preset list throws from at(), so a surplus read cannot go unnoticed.
  static uint64_t Read() { return ticks.at(reads++); }
  static void Reset(std::vector<uint64_t> next) {
    ticks = std::move(next);
    reads = 0;
  }
};
using FakeHitSample = BasicRuleHitSample<&FakeClock::Read>;

// With profiling on, one call uses two ticks: one at construction and one in Finish.
void ReportHit(RuleProfiler& profiler, uint32_t ruleId) {
  FakeHitSample sample(profiler);
  sample.Finish(ruleId);
}

TEST(RuleHitSampleTest, ProfilingOffReadsNoClockAndCallsNoHost) {
  CountingProfiler host;
  RuleProfiler profiler(false, &host);
  // No ticks are supplied, so even a single read would fail.
  FakeClock::Reset({});

  ReportHit(profiler, 7);
  profiler.Add(kCountCounterKind, 7, 1);

  EXPECT_EQ(FakeClock::reads, 0u);
  EXPECT_TRUE(host.Created().empty());
  EXPECT_TRUE(profiler.Counters().empty());
}

TEST(RuleHitSampleTest, FirstHitCreatesCountThenTimeAndLaterHitsReuseThem) {
  CountingProfiler host;
  RuleProfiler profiler(true, &host);
  // The first hit lasts 250 - 100 = 150 ticks and the second 1007 - 1000 = 7, for a total of 157.
  FakeClock::Reset({100, 250, 1000, 1007});

  ReportHit(profiler, 7);
  EXPECT_EQ(host.Created(), (std::vector<std::string>{"AD_Count_Rule_7", "AD_Time_Rule_7"}));
  EXPECT_EQ(host.Total("AD_Count_Rule_7"), 1u);
  EXPECT_EQ(host.Total("AD_Time_Rule_7"), 150u);

  ReportHit(profiler, 7);
  EXPECT_EQ(host.Created().size(), 2u);
  EXPECT_EQ(host.Total("AD_Count_Rule_7"), 2u);
  EXPECT_EQ(host.Calls("AD_Time_Rule_7"), 2u);
  EXPECT_EQ(host.Total("AD_Time_Rule_7"), 157u);
  EXPECT_EQ(FakeClock::reads, 4u);
}

TEST(RuleHitSampleTest, TimeIsTheTickDifferenceModulo64Bits) {
  CountingProfiler host;
  RuleProfiler profiler(true, &host);
  // The clock wraps between the reads: ten ticks reach 0 and five more reach 5, so unsigned
  // subtraction gives 15.
  FakeClock::Reset({UINT64_MAX - 9, 5});

  ReportHit(profiler, 1);

  EXPECT_EQ(host.Total("AD_Time_Rule_1"), 15u);
}

TEST(RuleHitSampleTest, UnfinishedHitIsNotCounted) {
  CountingProfiler host;
  RuleProfiler profiler(true, &host);
  // One tick is enough for the constructor; a sample dropped without Finish must not read the
  // clock again.
  FakeClock::Reset({1});

  { FakeHitSample abandoned(profiler); }

  EXPECT_TRUE(host.Created().empty());
}

TEST(RuleProfilerTest, CounterNamesCarryKindAndDecimalRuleId) {
  struct Case {
    const char* kind;
    uint32_t ruleId;
    std::string name;
  };
  const std::vector<Case> cases = {
      {kCountCounterKind, 42, "AD_Count_Rule_42"},
      {kTimeCounterKind, 42, "AD_Time_Rule_42"},
      {kCountCounterKind, 0, "AD_Count_Rule_0"},
      {kTimeCounterKind, UINT32_MAX, "AD_Time_Rule_4294967295"},
  };
  for (const Case& c : cases) {
    // A fresh host for each case, so that Created() holds just the one name.
    CountingProfiler host;
    RuleProfiler profiler(true, &host);
    profiler.Add(c.kind, c.ruleId, 3);
    EXPECT_EQ(host.Created(), std::vector<std::string>{c.name});
    EXPECT_EQ(host.Total(c.name), 3u);
  }
}

// A host that hands out no counter.
class EmptyCounterProfiler : public component_framework::IProfiler {
 public:
  // Leaves the pointer as it came and returns a result, counting how often it is asked.
  component_framework::Result CreateCounter(
      const std::string&, std::shared_ptr<component_framework::ProfilerCounter>&) override {
    ++calls;
    return component_framework::Result(1);
  }
  int calls = 0;
};

TEST(RuleProfilerTest, CounterLeftEmptyByTheHostIsNeverAddedToNorAskedForAgain) {
  EmptyCounterProfiler host;
  RuleProfiler profiler(true, &host);

  profiler.Add(kCountCounterKind, 9, 1);
  profiler.Add(kCountCounterKind, 9, 1);

  // The empty counter is remembered under its key, so the second Add neither asks the host again
  // nor touches a null pointer.
  EXPECT_EQ(host.calls, 1);
  EXPECT_EQ(profiler.Counters().size(), 1u);
}

// The hits of a sequence of rules, repeated, so that the map grows through several rehashes.
void ReportManyHits(RuleProfiler& profiler) {
  // 300 rules with two kinds make 600 counters. The time added depends on the rule, so index 1
  // collects 1 + 2 + 3 = 6 over the three rounds, and mixing up counters of different rules
  // changes the totals.
  for (uint32_t round = 0; round < 3; ++round) {
    for (uint32_t ruleId = 0; ruleId < 300; ++ruleId) {
      profiler.Add(kCountCounterKind, ruleId * 7919, 1);
      profiler.Add(kTimeCounterKind, ruleId * 7919, ruleId + round);
    }
  }
}

TEST(RuleProfilerTest, SoftwareAndDetectedHashFindTheSameCounters) {
  CountingProfiler softwareHost;
  // Forces the software hash, while the other profiler uses its default choice. The hash may
  // affect only where a counter is stored, not its name, its total or the order of creation.
  RuleProfiler software(true, &softwareHost, ProfilerCounterKeyHash::Software());
  CountingProfiler detectedHost;
  RuleProfiler detected(true, &detectedHost);

  ReportManyHits(software);
  ReportManyHits(detected);

  const std::vector<std::string> created = detectedHost.Created();
  EXPECT_EQ(softwareHost.Created(), created);
  ASSERT_EQ(created.size(), 600u);
  for (const std::string& name : created) {
    EXPECT_EQ(softwareHost.Total(name), detectedHost.Total(name)) << name;
  }
  EXPECT_EQ(detectedHost.Total("AD_Count_Rule_7919"), 3u);
}

// Bitwise CRC-32C, reflected, initial value 0, no final inversion.
uint32_t ReferenceCrc32c(uint32_t crc, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    crc ^= static_cast<uint8_t>(value >> (8 * i));
    for (int bit = 0; bit < 8; ++bit) {
      crc = (crc >> 1) ^ ((crc & 1u) != 0 ? 0x82F63B78u : 0u);
    }
  }
  return crc;
}

// Yields 10,001 distinct keys: 5,000 rule ids with both kinds, plus the largest id.
std::vector<ProfilerCounterKey> SampleKeys() {
  std::vector<ProfilerCounterKey> keys;
  for (uint32_t ruleId = 0; ruleId < 5000; ++ruleId) {
    keys.push_back({ruleId, kCountCounterKind});
    keys.push_back({ruleId, kTimeCounterKind});
  }
  keys.push_back({UINT32_MAX, kTimeCounterKind});
  return keys;
}

TEST(ProfilerCounterKeyHashTest, HardwarePathIsCrc32cOverRuleIdThenKindAddress) {
  // The SSE4.2 function may run only where the processor has those instructions, so the check has
  // to come first.
  if (!DetectSse42()) {
    GTEST_SKIP() << "no SSE4.2 on this processor";
  }
  for (const ProfilerCounterKey& key : SampleKeys()) {
    // The rule id goes in as four bytes, then the kind as the eight bytes of its address. The text
    // of the kind is not hashed, so the expected value has to be computed from the same pointer.
    const uint32_t expected = ReferenceCrc32c(ReferenceCrc32c(0, key.ruleId, 4),
                                              reinterpret_cast<std::uintptr_t>(key.kind), 8);
    ASSERT_EQ(HashProfilerCounterKeySse42(key), expected) << key.ruleId;
  }
}

TEST(ProfilerCounterKeyHashTest, BothPathsSpreadKeysOverDistinctValues) {
  const std::vector<ProfilerCounterKey> keys = SampleKeys();
  std::set<uint32_t> software;
  std::set<uint32_t> hardware;
  for (const ProfilerCounterKey& key : keys) {
    software.insert(HashProfilerCounterKeySoftware(key));
    if (DetectSse42()) {
      hardware.insert(HashProfilerCounterKeySse42(key));
    }
  }
  // Equal sizes mean that no two sample keys share a hash value.
  EXPECT_EQ(software.size(), keys.size());
  if (DetectSse42()) {
    EXPECT_EQ(hardware.size(), keys.size());
  }
}

}  // namespace
}  // namespace asset_discovery

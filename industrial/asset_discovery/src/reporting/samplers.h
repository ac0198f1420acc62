#pragma once

#include <cf/core/profiler.h>
#include <x86intrin.h>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace asset_discovery {

// The two counter kinds. A kind is identified by the address of its text, never by the
// characters, so callers pass these very objects.
inline constexpr char kCountCounterKind[] = "Count";
inline constexpr char kTimeCounterKind[] = "Time";

// One host counter of one rule.
struct ProfilerCounterKey {
  uint32_t ruleId = 0;
  const char* kind = nullptr;  // kCountCounterKind or kTimeCounterKind

  bool operator==(const ProfilerCounterKey&) const = default;
};

// Whether the processor has SSE4.2; asked once per process.
bool DetectSse42();

// CRC-32C (initial value 0, no final inversion) over the rule id as 4 bytes, then over the kind
// address as 8 bytes. Only where DetectSse42() is true.
uint32_t HashProfilerCounterKeySse42(const ProfilerCounterKey& key) noexcept;

// The multiply-xor mix used where SSE4.2 is missing.
uint32_t HashProfilerCounterKeySoftware(const ProfilerCounterKey& key) noexcept;

// The counter map's hash: hardware CRC-32C when the processor has SSE4.2, else the software mix.
// Not avalanching, so the map spreads the 32-bit value further itself.
class ProfilerCounterKeyHash {
 public:
  ProfilerCounterKeyHash() : useSse42_(DetectSse42()) {}

  // Always the software mix, whatever the processor has.
  static ProfilerCounterKeyHash Software() { return ProfilerCounterKeyHash(false); }

  std::size_t operator()(const ProfilerCounterKey& key) const noexcept {
    return useSse42_ ? HashProfilerCounterKeySse42(key) : HashProfilerCounterKeySoftware(key);
  }

 private:
  explicit ProfilerCounterKeyHash(bool useSse42) : useSse42_(useSse42) {}

  bool useSse42_;
};

using ProfilerCounterMap =
    boost::unordered_flat_map<ProfilerCounterKey,
                              std::shared_ptr<component_framework::ProfilerCounter>,
                              ProfilerCounterKeyHash>;

// The host counters of one sub-scanner, created on first use as "AD_<kind>_Rule_<id>". A copy
// owns its own map; the counters already in it are shared with the original.
class RuleProfiler {
 public:
  // `profiler` is not owned and must be present when `enabled`.
  RuleProfiler(bool enabled, component_framework::IProfiler* profiler,
               ProfilerCounterKeyHash hash = {});

  bool Enabled() const { return enabled_; }
  component_framework::IProfiler* Profiler() const { return profiler_; }
  const ProfilerCounterMap& Counters() const { return counters_; }

  // Adds `value` to the counter of (`ruleId`, `kind`); nothing at all when profiling is off.
  // `kind` is kCountCounterKind or kTimeCounterKind. Once the counter exists: one hash, one
  // probe and one host call. A counter the host left empty is kept empty and never added to.
  void Add(const char* kind, uint32_t ruleId, uint64_t value) {
    if (enabled_) {
      AddToCounter(ProfilerCounterKey{ruleId, kind}, value);
    }
  }

 private:
  void AddToCounter(const ProfilerCounterKey& key, uint64_t value);
  ProfilerCounterMap::iterator CreateCounter(const ProfilerCounterKey& key);

  bool enabled_;
  component_framework::IProfiler* profiler_;
  ProfilerCounterMap counters_;
};

// The processor's time-stamp counter (plain RDTSC, not serialising), in ticks.
inline uint64_t ReadTimeStampCounter() {
  return __rdtsc();
}

// Samples one reported rule hit: construct it before anything of the hit is reported and call
// Finish() after the last report. Finish adds 1 to the rule's "Count" and then the ticks since
// construction to its "Time", so "Time" covers the reports and the "Count" addition. With
// profiling off the clock is never read. Finish is not called from the destructor on purpose: a
// hit whose reporting throws is not counted.
template <uint64_t (*ReadClock)()>
class BasicRuleHitSample {
 public:
  explicit BasicRuleHitSample(RuleProfiler& profiler)
      : profiler_(profiler), start_(profiler.Enabled() ? ReadClock() : 0) {}

  void Finish(uint32_t ruleId) {
    if (!profiler_.Enabled()) {
      return;
    }
    profiler_.Add(kCountCounterKind, ruleId, 1);
    const uint64_t end = ReadClock();
    profiler_.Add(kTimeCounterKind, ruleId, end - start_);
  }

 private:
  RuleProfiler& profiler_;
  uint64_t start_;
};

using RuleHitSample = BasicRuleHitSample<&ReadTimeStampCounter>;

}  // namespace asset_discovery

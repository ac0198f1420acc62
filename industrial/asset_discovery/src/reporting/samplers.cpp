/*
 * Keeps a profiler's counters in a hash map, asking the host for each one on first use, and
 * supplies the two hashes that map can run on. Both hashes take the rule id first and then the
 * kind's address, so their values can differ between processes.
 */
#include "reporting/samplers.h"

#include <cpuid.h>
#include <fmt/format.h>

#include <string>
#include <utility>

namespace asset_discovery {

namespace {

constexpr uint64_t kGoldenRatio = 0x9E3779B9;

// A 64-bit multiply-xor finaliser (the "mxm" mix).
constexpr uint64_t Mix(uint64_t x) {
  constexpr uint64_t kMultiplier = 0xE9846AF9B1A615DULL;
  x ^= x >> 32;
  x *= kMultiplier;
  x ^= x >> 32;
  x *= kMultiplier;
  x ^= x >> 28;
  return x;
}

// The added constant matters because Mix(0) is 0: without it, a zero seed and a zero field would
// hash to 0.
constexpr uint64_t Combine(uint64_t seed, uint64_t fieldHash) {
  return Mix(seed + kGoldenRatio + fieldHash);
}

uint64_t KindBits(const ProfilerCounterKey& key) {
  return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(key.kind));
}

}  // namespace

bool DetectSse42() {
  static const bool present = [] {
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // A zero return means CPUID leaf 1 is unavailable, which counts as no SSE4.2.
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_SSE4_2) != 0;
  }();
  return present;
}

// Compiled for SSE4.2 on its own, so the library still loads on processors without it.
__attribute__((target("sse4.2"))) uint32_t HashProfilerCounterKeySse42(
    const ProfilerCounterKey& key) noexcept {
  // The first CRC seeds the second, so both fields shape the result.
  const uint32_t crc = _mm_crc32_u32(0, key.ruleId);
  return static_cast<uint32_t>(_mm_crc32_u64(crc, KindBits(key)));
}

uint32_t HashProfilerCounterKeySoftware(const ProfilerCounterKey& key) noexcept {
  const uint64_t seed = Combine(0, Mix(key.ruleId));
  return static_cast<uint32_t>(Combine(seed, Mix(KindBits(key))));
}

RuleProfiler::RuleProfiler(bool enabled, component_framework::IProfiler* profiler,
                           ProfilerCounterKeyHash hash)
    : enabled_(enabled), profiler_(profiler), counters_(0, hash) {}

void RuleProfiler::AddToCounter(const ProfilerCounterKey& key, uint64_t value) {
  auto found = counters_.find(key);
  if (found == counters_.end()) {
    found = CreateCounter(key);
  }
  // The host may have left the pointer empty; such an entry stays in the map, so the host is not
  // asked again.
  if (found->second) {
    found->second->Add(value);
  }
}

ProfilerCounterMap::iterator RuleProfiler::CreateCounter(const ProfilerCounterKey& key) {
  // The name uses the kind's characters, not its address: rule 7 gets "AD_Count_Rule_7".
  const std::string name = fmt::format("AD_{0}_Rule_{1}", key.kind, key.ruleId);
  std::shared_ptr<component_framework::ProfilerCounter> counter;
  profiler_->CreateCounter(name, counter);
  return counters_.emplace(key, std::move(counter)).first;
}

}  // namespace asset_discovery

// Per-hit cost of reporting a rule hit, for a steady stream of hits of one rule on one payload:
// time per hit and heap allocations per hit after warm-up. Allocations are counted by replacing
// the global operator new in this program only (benchmarks/support).
#include <benchmark/benchmark.h>
#include <cf/core/tracer.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "localization/localization_index.h"
#include "reporting/scanner_base.h"
#include "reporting/scanner_context.h"
#include "rules/rule_common.h"
#include "settings/settings_tree.h"
#include "support/allocation_counter.h"
#include "support/counting_profiler.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

using namespace std::string_view_literals;

constexpr int kWarmUpHits = 16;

// A host callback that only counts, so that the figures are the engine's own.
class NullCallback : public api8::IScannerCallback {
 public:
  void OnHost(uint32_t, uint32_t, uint32_t, uint32_t) override { ++calls; }
  void OnExtendedAttribute(uint64_t, uint64_t, uint32_t,
                           const api8::ExtendedAttributeRecord*) override {
    ++calls;
  }
  void OnLocalizedAttribute(uint32_t, uint32_t, uint8_t) override { ++calls; }
  void OnLocalizedAttributeWithParams(uint32_t, uint32_t, const std::vector<std::string_view>&,
                                      uint8_t) override {
    ++calls;
  }
  void OnStringAttribute(uint32_t, std::string_view text, uint8_t) override {
    benchmark::DoNotOptimize(text.data());
    ++calls;
  }
  void OnProtocolStack(uint32_t) override { ++calls; }

  uint64_t calls = 0;
};

// A host tracer with every level off, which records nothing (so allocates nothing) itself.
class SilentTracer : public component_framework::ITracer {
 public:
  component_framework::Result IsEnabled(uint32_t) override {
    ++asked;
    return component_framework::Result(1);
  }
  component_framework::Result Write(uint32_t, const char*, size_t) override {
    return component_framework::Result();
  }

  uint64_t asked = 0;
};

// The attribute lines of each benchmarked rule; every rule has a host type and vendor.
constexpr std::string_view kStringRule =
    "asset: {type: software, key: AssetKey_FirmwareVersion, pattern: 'fw=(\\d+)\\.(\\d+)'}\n";
constexpr std::string_view kDescriptionRule =
    "asset: {type: hardware, key: AssetKey_Model, description: S7-1500}\n";
constexpr std::string_view kParamsRule =
    "asset: {type: software, key: AssetKey_FirmwareVersion, param_loc: 'Version {0}.{1}.{2}', "
    "pattern: 'fw=(\\d+)\\.(\\d+)(?:\\.(\\d+))?'}\n";
constexpr std::string_view kPostProcessedRule =
    "asset: {type: software, key: AssetKey_FirmwareVersion, post_processor: convert_to_hex, "
    "pattern: 'fw=(\\d+)\\.(\\d+)'}\n";

// A payload with the version text twice, so that a pattern hit walks two matches.
constexpr std::string_view kPayload =
    "\x03\x00\x00\x16 header bytes fw=4.2 middle of the payload fw=4.3.1 trailer"sv;

struct Setup {
  Setup(std::string_view attributeLine, std::string_view settings)
      : rule(Rule(attributeLine, index)),
        context(ReadSettings(settings), &tracer, &profiler, &index),
        base(&callback, context) {}

  static CommonRule Rule(std::string_view attributeLine, LocalizationIndex& index) {
    SeedLocalizationIndex(index);
    const std::string text =
        "id: 42\nconfidence: 90\nhost: {key: src_ip, role: server, type: PLC, vendor: Acme}\n" +
        std::string(attributeLine);
    const YamlTree tree = ParseYaml(text);
    return ReadCommonRule(tree.Root(), RuleRequirement::kNone, index, nullptr);
  }

  void Hit() { base.ReportRuleMatch(payload, rule); }

  LocalizationIndex index;
  SilentTracer tracer;  // verbose runs show the cost of asking, not of writing
  test::CountingProfiler profiler;
  NullCallback callback;
  CommonRule rule;
  ScannerContext context;
  ScannerBase base;
  PacketPayload payload{kPayload.size(), reinterpret_cast<const uint8_t*>(kPayload.data()),
                        12'000'005};
};

void ReportHits(benchmark::State& state, std::string_view attributeLine,
                std::string_view settings) {
  Setup setup(attributeLine, settings);
  for (int i = 0; i < kWarmUpHits; ++i) {
    setup.Hit();
  }
  const uint64_t callsBefore = setup.callback.calls;
  const uint64_t askedBefore = setup.tracer.asked;
  const uint64_t allocationsBefore = asset_discovery::bench::ThreadAllocations();
  for (auto _ : state) {
    setup.Hit();
  }
  const auto hits = static_cast<double>(state.iterations());
  state.counters["allocs_per_hit"] =
      static_cast<double>(asset_discovery::bench::ThreadAllocations() - allocationsBefore) / hits;
  state.counters["calls_per_hit"] = static_cast<double>(setup.callback.calls - callsBefore) / hits;
  state.counters["tracer_asked_per_hit"] =
      static_cast<double>(setup.tracer.asked - askedBefore) / hits;
}

// For comparison: the same walk over the payload with boost::cregex_iterator, which allocates
// its state for every walk; reporting reuses one match instead.
void IteratorWalk(benchmark::State& state) {
  const AttributePattern pattern = AttributePattern::Compile("fw=(\\d+)\\.(\\d+)");
  const char* begin = kPayload.data();
  const char* end = begin + kPayload.size();
  const auto walk = [&] {
    std::size_t groups = 0;
    using Iterator = boost::regex_iterator<const char*, char, TableFoldingRegexTraits>;
    for (Iterator it(begin, end, *pattern), last; it != last; ++it) {
      groups += it->size() - 1;
    }
    return groups;
  };
  for (int i = 0; i < kWarmUpHits; ++i) {
    benchmark::DoNotOptimize(walk());
  }
  const uint64_t allocationsBefore = asset_discovery::bench::ThreadAllocations();
  for (auto _ : state) {
    benchmark::DoNotOptimize(walk());
  }
  state.counters["allocs_per_walk"] =
      static_cast<double>(asset_discovery::bench::ThreadAllocations() - allocationsBefore) /
      static_cast<double>(state.iterations());
}

constexpr std::string_view kQuiet = "";
constexpr std::string_view kVerbose = "verboseOutput: true\n";
constexpr std::string_view kProfiling = "enableProfiling: true\n";

BENCHMARK_CAPTURE(ReportHits, string_attribute, kStringRule, kQuiet);
BENCHMARK_CAPTURE(ReportHits, description_attribute, kDescriptionRule, kQuiet);
BENCHMARK_CAPTURE(ReportHits, params_attribute, kParamsRule, kQuiet);
BENCHMARK_CAPTURE(ReportHits, post_processed_string, kPostProcessedRule, kQuiet);
BENCHMARK_CAPTURE(ReportHits, string_attribute_profiling, kStringRule, kProfiling);
BENCHMARK_CAPTURE(ReportHits, string_attribute_verbose_level_off, kStringRule, kVerbose);
BENCHMARK(IteratorWalk);

}  // namespace
}  // namespace asset_discovery

BENCHMARK_MAIN();

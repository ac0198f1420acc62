// Factory creation at field scale: generated rules archives of 100, 1,000 and 10,000 rules,
// either a mix of every rule kind or a single kind, each rule of distinct content. The archive is
// built before the clock runs; each iteration creates one factory from it. Besides the total,
// the counters split creation into its two costly phases, read from the factory's own trace
// steps: loading the rule files (YAML, rule readers, databases' admission checks) and compiling
// the databases (Hyperscan's compiler for the asset rules, the vendor prefix tables).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "support/counting_profiler.h"
#include "support/zip_builder.h"

namespace asset_discovery {
namespace {

using Clock = std::chrono::steady_clock;

// Writes nothing; notes when the loading and the compile phases start and end.
class PhaseTracer : public component_framework::ITracer {
 public:
  component_framework::Result IsEnabled(uint32_t level) override {
    // Code 0 means the level is on, 1 that it is off. The phase times come only from lines that
    // reach Write, so the levels that carry them must stay on here.
    return component_framework::Result(level <= 800 ? 0 : 1);
  }
  component_framework::Result Write(uint32_t, const char* text, size_t length) override {
    const std::string_view line(text, length);
    // Only the end of the line is compared, so whatever stands before the bracket may vary. The
    // completion line below is searched instead, because text may follow it. These words must
    // match the engine's trace lines exactly: a reworded line raises no error, its phase just
    // stops being measured.
    if (line.ends_with("] Reading archive")) {
      loadStart_ = Clock::now();
    } else if (line.ends_with("] Archive read")) {
      // Adds rather than assigns: one tracer serves all iterations of a run, and BM_CreateFactory
      // divides the sum by their number.
      loaded_ += Clock::now() - loadStart_;
    } else if (line.ends_with("] Starting database compilation")) {
      compileStart_ = Clock::now();
    } else if (line.find("] Database compilation completed.") != std::string_view::npos) {
      compiled_ += Clock::now() - compileStart_;
    }
    return component_framework::Result(0);
  }

  double LoadMilliseconds() const { return Milliseconds(loaded_); }
  double CompileMilliseconds() const { return Milliseconds(compiled_); }

 private:
  static double Milliseconds(Clock::duration duration) {
    // A floating-point duration keeps the fraction: 1,500 microseconds become 1.5, not 1.
    return std::chrono::duration<double, std::milli>(duration).count();
  }

  // Each start is set by its start line and read by the matching end line, so the lines must come
  // in pairs and in that order.
  Clock::time_point loadStart_;
  Clock::time_point compileStart_;
  Clock::duration loaded_{};
  Clock::duration compiled_{};
};

enum class Mix { kAll, kAsset, kProtocol, kFingerprint, kVendor };

// Shared by ProtocolRuleText and StackTable: the rules name stack0 to stack63 and the table
// defines exactly these, so every generated name has an entry.
constexpr uint32_t kStackKeys = 64;

std::string AssetRuleText(uint32_t id) {
  // Every tenth asset rule is port-only.
  const std::string common = fmt::format(
      "asset_rule: {{id: {0}, confidence: 60, message: rule {0}, "
      "asset: {{type: software, key: AssetKey_Model, description: Model {0}}}, ",
      id);
  if (id % 10 == 0) {
    // The port runs from 1 to 65535 and is never 0; id 20 gives port 21. In a format string a
    // doubled brace prints one brace, so the four at the end close the ports map and the rule.
    return common + fmt::format("protocols: [udp], ports: {{dst: [[{}]]}}}}\n", 1 + id % 65535);
  }
  // The padded id keeps each pattern distinct: id 7 gives 'device-000007 v[0-9]+\.[0-9]+'. The
  // single quotes make YAML keep the backslash as it is.
  return common + fmt::format(
                      "asset: {{type: software, key: AssetKey_SoftwareVersion, pattern: "
                      "'fw ([0-9.]+)'}}, protocols: [tcp], "
                      "prefilter: {{pattern: 'device-{:06d} v[0-9]+\\.[0-9]+', flags: s}}}}\n",
                      id);
}

std::string ProtocolRuleText(uint32_t id) {
  // The pattern is unique per id while the stack name repeats: id 70 searches for 'hello-000070'
  // and reports stack6, as 70 % 64 is 6.
  return fmt::format(
      "protocol_rule: {{id: {0}, confidence: 90, message: stack {0}, "
      "asset: {{type: software, key: ProtocolStack_Key, description: stack{1}}}, "
      "protocols: [tcp], prefilter: {{pattern: 'hello-{0:06d}'}}}}\n",
      id, id % kStackKeys);
}

std::string FingerprintRuleText(uint32_t id) {
  // Two buckets (SYN and SYN+ACK), as field rule sets mostly are.
  return fmt::format(
      "fingerprint_rule: {{id: {0}, confidence: 70, message: stack {0}, "
      "asset: {{type: software, key: AssetKey_Os, description: Os {0}}}, "
      "ttl: [[{1}]], tcp_flags: [{2}], tcp_win_size: [[{3}]]}}\n",
      id, id % 2 == 0 ? 64 : 128, id % 4 < 2 ? "syn" : "syn, ack", 1 + id % 60000);
}

std::string VendorRuleText(uint32_t id) {
  // Starting at 0x100000 gives every id its own three-octet prefix: id 300 is 0x10012C, written as
  // 10:01:2C.
  const uint32_t prefix = 0x100000 + id;
  return fmt::format(
      "vendor_rule: {{id: {0}, confidence: 100, message: vendor {0}, "
      "host: {{vendor: Vendor {0}}}, vendor_mac_list: ['{1:02X}:{2:02X}:{3:02X}']}}\n",
      id, prefix >> 16, (prefix >> 8) & 0xFF, prefix & 0xFF);
}

std::string RuleText(Mix mix, uint32_t id) {
  if (mix == Mix::kAll) {
    // 40% asset, 10% protocol, 25% fingerprint, 25% vendor rules.
    constexpr Mix kCycle[] = {
        Mix::kAsset,       Mix::kAsset,       Mix::kAsset,  Mix::kAsset,       Mix::kProtocol,
        Mix::kFingerprint, Mix::kFingerprint, Mix::kVendor, Mix::kVendor,      Mix::kFingerprint,
        Mix::kVendor,      Mix::kAsset,       Mix::kAsset,  Mix::kAsset,       Mix::kAsset,
        Mix::kProtocol,    Mix::kFingerprint, Mix::kVendor, Mix::kFingerprint, Mix::kVendor};
    // The cycle is 20 ids long and replaces kAll by a single kind, so the switch below never sees
    // kAll and its default means kVendor. In the mix, ids 20, 40 and so on are port-only asset
    // rules, while 10 and 30 fall on vendor rules; one asset rule in eight is thus port-only.
    mix = kCycle[id % std::size(kCycle)];
  }
  switch (mix) {
    case Mix::kAsset:
      return AssetRuleText(id);
    case Mix::kProtocol:
      return ProtocolRuleText(id);
    case Mix::kFingerprint:
      return FingerprintRuleText(id);
    default:
      return VendorRuleText(id);
  }
}

// 100 rules a file, and the features entry.
std::string GeneratedArchive(Mix mix, uint32_t count) {
  std::vector<test::ZipEntry> entries;
  // File names carry the first id: 250 rules give 00001, 00101 and 00201, the last with 50 rules,
  // cut short by the inner loop's second condition.
  for (uint32_t first = 1; first <= count; first += 100) {
    std::string text;
    for (uint32_t id = first; id < first + 100 && id <= count; ++id) {
      text += RuleText(mix, id);
    }
    entries.push_back({fmt::format("rules/generated/{:05d}.yaml", first), std::move(text)});
  }
  entries.push_back({"protocol_stack_features_v3.yaml", "features: {}\n"});
  return test::BuildZip(entries);
}

std::string StackTable() {
  std::string text = "generated:\n";
  for (uint32_t key = 0; key < kStackKeys; ++key) {
    // Maps stack0 to 1000 and stack63 to 1063. The two-space indent places the names under the
    // generated key.
    text += fmt::format("  stack{}: {}\n", key, 1000 + key);
  }
  return text;
}

void BM_CreateFactory(benchmark::State& state, Mix mix) {
  const auto count = static_cast<uint32_t>(state.range(0));
  const std::string archive = GeneratedArchive(mix, count);
  const std::string table = StackTable();
  // Lives outside the loop but inside one call, so its sums cover exactly the iterations counted
  // by this call's state.
  PhaseTracer tracer;
  test::CountingProfiler profiler;
  for (auto _ : state) {
    // The factory is destroyed at the end of each pass, so the total time includes its release,
    // which neither phase counter shows.
    auto factory = AssetDiscoveryFactory::Create(&tracer, &profiler, table, "attributes: []\n",
                                                 archive, "", 8, ProductArea::kAny);
    if (!factory) {
      // SkipWithError only marks the run as failed; leaving the loop takes the break.
      state.SkipWithError("factory creation failed");
      break;
    }
    benchmark::DoNotOptimize(factory.get());
  }
  const double iterations = static_cast<double>(state.iterations());
  state.counters["load_ms"] = tracer.LoadMilliseconds() / iterations;
  state.counters["compile_ms"] = tracer.CompileMilliseconds() / iterations;
  // Milliseconds times 1000 are microseconds: 50 ms for 10,000 rules is 5 per rule. A figure that
  // stays level across the sizes means loading grows linearly.
  state.counters["load_us_per_rule"] = 1000.0 * tracer.LoadMilliseconds() / iterations / count;
  state.SetComplexityN(count);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

// The first argument only labels the benchmark, the second is passed to BM_CreateFactory. The last
// line has no semicolon, so each use supplies it.
#define AD_FACTORY_BENCHMARK(name, mix)          \
  BENCHMARK_CAPTURE(BM_CreateFactory, name, mix) \
      ->Arg(100)                                 \
      ->Arg(1'000)                               \
      ->Arg(10'000)                              \
      ->Unit(benchmark::kMillisecond)            \
      ->Complexity(benchmark::oN)

AD_FACTORY_BENCHMARK(all_kinds, Mix::kAll);
AD_FACTORY_BENCHMARK(asset, Mix::kAsset);
AD_FACTORY_BENCHMARK(protocol, Mix::kProtocol);
AD_FACTORY_BENCHMARK(fingerprint, Mix::kFingerprint);
AD_FACTORY_BENCHMARK(vendor, Mix::kVendor);

}  // namespace
}  // namespace asset_discovery

BENCHMARK_MAIN();

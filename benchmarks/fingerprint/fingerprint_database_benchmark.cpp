// Loading cost of the fingerprint database at field scale: 1,000, 5,000 and 20,000 distinct SYN
// rules, all of one key and so of one bucket, as the large SYN and SYN+ACK buckets of real rule
// sets. The rules are read before the clock runs; each iteration adds them all to a new database
// (one copy, that is one compilation, per rule, besides the admission checks).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fingerprint/fingerprint_database.h"
#include "fingerprint/fingerprint_rules.h"
#include "localization/localization_index.h"
#include "rules/rule_filter.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

// `count` SYN rules with pairwise different TTL and window, so that no two programs are equal.
std::vector<FingerprintRule> SynRules(std::size_t count) {
  LocalizationIndex index;
  SeedLocalizationIndex(index);
  std::vector<FingerprintRule> rules;
  rules.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const YamlTree tree = ParseYaml(fmt::format(
        "{{id: {}, confidence: 90, message: m, asset: {{type: hardware, key: AssetKey_Model, "
        "description: Model}}, ttl: [[{}]], tcp_flags: [syn], tcp_win_size: [[{}]]}}",
        i + 1, 1 + i % 255, 1 + i / 255));
    rules.push_back(FingerprintRules::CreateFingerprintRule(tree.Root(), index, nullptr));
  }
  return rules;
}

void BM_AddSynRules(benchmark::State& state) {
  const std::vector<FingerprintRule> rules = SynRules(static_cast<std::size_t>(state.range(0)));
  const RuleFilter filter(8, ProductArea::kAny);
  for (auto _ : state) {
    FingerprintDatabase database(&filter);
    for (const FingerprintRule& rule : rules) {
      database.AddRule(rule);
    }
    database.Compile();
    benchmark::DoNotOptimize(database.IsCompiled());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AddSynRules)
    ->Arg(1'000)
    ->Arg(5'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace
}  // namespace asset_discovery

BENCHMARK_MAIN();

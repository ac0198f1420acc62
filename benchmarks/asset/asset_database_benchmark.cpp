// Loading and compiling cost of the asset database at field scale: generated rule sets of
// pattern rules (literals and small regular expressions, some with ports) and port-only rules,
// all of distinct content. Rules are read before the clock runs; the benchmarks time adding them
// to a fresh database, and adding plus compiling the class databases; both include releasing the
// database again.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "asset/asset_database.h"
#include "asset/asset_rules.h"
#include "localization/localization_index.h"
#include "rules/rule_filter.h"
#include "settings/settings_tree.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

// One rule map in flow style. Every tenth rule is port-only, every fifth pattern rule has a
// source port, every third carries a pattern attribute as well.
std::string RuleText(uint32_t id, std::mt19937& random) {
  std::string text = fmt::format(
      "{{id: {0}, confidence: 60, message: rule {0}, version: '3.0', "
      "asset: {{type: software, key: AssetKey_Model, description: Model {0}}}, ",
      id);
  if (id % 3 == 0) {
    text += "asset: {type: software, key: AssetKey_Firmware, pattern: 'fw ([0-9.]+)'}, ";
  }
  const unsigned port = 1 + random() % 65535;
  if (id % 10 == 0) {
    return text + fmt::format("protocols: [{}], ports: {{dst: [[{}]]}}}}",
                              id % 20 == 0 ? "udp" : "tcp", port);
  }
  if (id % 5 == 0) {
    text += fmt::format("ports: {{src: [[{}]]}}, ", port);
  }
  switch (id % 3) {
    case 0:
      text += fmt::format("prefilter: {{pattern: 'device-{:06d}\\x00model'}}, ", id);
      break;
    case 1:
      text += fmt::format("prefilter: {{pattern: 'fw{:06d} v[0-9]+\\.[0-9]+', flags: s}}, ", id);
      break;
    default:
      text += fmt::format("prefilter: {{pattern: 'vendor{:06d}', flags: i}}, ", id);
      break;
  }
  return text + (id % 4 == 0 ? "protocols: [tcp, udp]}" : "protocols: [tcp]}");
}

struct RuleSet {
  LocalizationIndex index;
  std::vector<AssetRule> rules;
};

RuleSet GeneratedRules(std::size_t count) {
  RuleSet set;
  SeedLocalizationIndex(set.index);
  std::mt19937 random(static_cast<unsigned>(count));
  set.rules.reserve(count);
  for (uint32_t id = 1; id <= count; ++id) {
    const YamlTree tree = ParseYaml(RuleText(id, random));
    set.rules.push_back(AssetRules::CreateAssetRule(tree.Root(), set.index, nullptr));
  }
  return set;
}

struct Loader {
  RuleFilter filter{8, ProductArea::kAny};
  SettingsTree settings = LoadDefaultSettings();

  AssetDatabase Load(const RuleSet& set) const {
    AssetDatabase database(nullptr, settings, filter);
    for (const AssetRule& rule : set.rules) {
      database.AddRule(rule);
    }
    return database;
  }
};

void Report(benchmark::State& state, std::size_t count) {
  state.SetComplexityN(static_cast<int64_t>(count));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_AddRules(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const RuleSet set = GeneratedRules(count);
  const Loader loader;
  for (auto _ : state) {
    AssetDatabase database = loader.Load(set);
    benchmark::DoNotOptimize(database.RuleCount());
  }
  Report(state, count);
}
BENCHMARK(BM_AddRules)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_AddRulesAndCompile(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const RuleSet set = GeneratedRules(count);
  const Loader loader;
  for (auto _ : state) {
    AssetDatabase database = loader.Load(set);
    database.Compile();
    benchmark::DoNotOptimize(database.IsCompiled());
  }
  Report(state, count);
}
BENCHMARK(BM_AddRulesAndCompile)
    ->Arg(100)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace
}  // namespace asset_discovery

BENCHMARK_MAIN();

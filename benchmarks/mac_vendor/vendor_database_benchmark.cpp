// Loading and lookup cost of the vendor database at registry scale: generated prefixes of the
// three registry lengths (6, 7 and 9 digits), and the real registry where Debian's ieee-data is
// installed.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "mac_vendor/vendor_database.h"
#include "mac_vendor/vendor_rules.h"
#include "rules/rule_filter.h"
#include "settings/settings_tree.h"

namespace asset_discovery {
namespace {

constexpr std::size_t kPrefixesPerRule = 5;
// Addresses prepared per lookup benchmark; FindRule cycles through them, so that drawing random
// numbers stays out of the timing.
constexpr std::size_t kProbes = 4096;

// The MAC texts of one vendor rule each.
using RuleTexts = std::vector<std::vector<std::string>>;

// "001A2BC" -> "00:1A:2B:C".
std::string WithColons(std::string_view digits) {
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A colon goes before every even position but the first, so an odd digit count ends in a
    // single digit.
    if (i != 0 && i % 2 == 0) {
      text += ':';
    }
    text += digits[i];
  }
  return text;
}

// `count` unique prefixes, 70% of 6 digits, 15% each of 7 and 9, in rules of five.
RuleTexts GeneratedRules(std::size_t count) {
  // Seeding with the count makes the set repeatable: the hit and miss benchmarks, both at 50,000,
  // search the same prefixes.
  std::mt19937_64 random(count);
  std::unordered_set<std::string> seen;
  std::vector<std::string> texts;
  while (texts.size() < count) {
    // The slot advances only when a text is kept, so a rejected duplicate is redrawn at the same
    // length and the shares stay exact: of every 20, 14 have 6 digits, 3 have 7 and 3 have 9. Only
    // equal texts are rejected; a longer prefix may still begin with a shorter one.
    const std::size_t slot = texts.size() % 20;
    const int digits = slot < 14 ? 6 : (slot < 17 ? 7 : 9);
    // Keeps the top four bits per digit: for 7 digits the shift is 36, which leaves 28 bits.
    const uint64_t value = random() >> (64 - 4 * digits);
    // The width comes from the second argument. Leading zeros must stay, because the number of
    // digits is the prefix length: 0x1A2B at 6 digits is 001A2B.
    std::string text = WithColons(fmt::format("{:0{}X}", value, digits));
    if (seen.insert(text).second) {
      texts.push_back(std::move(text));
    }
  }
  RuleTexts rules;
  for (std::size_t i = 0; i < texts.size(); i += kPrefixesPerRule) {
    // The last rule takes what is left: 12 texts give rules of 5, 5 and 2.
    rules.emplace_back(
        texts.begin() + static_cast<std::ptrdiff_t>(i),
        texts.begin() + static_cast<std::ptrdiff_t>(std::min(i + kPrefixesPerRule, texts.size())));
  }
  return rules;
}

// The first three fields of a registry line ("MA-L,002272,Org Name,..."), quotes honoured.
std::vector<std::string> CsvFields(std::string_view line, std::size_t wanted) {
  // Starting with one empty field keeps back() valid from the first character on.
  std::vector<std::string> fields(1);
  bool quoted = false;
  // Reading stops once the comma after the last wanted field has opened one field more.
  for (std::size_t i = 0; i < line.size() && fields.size() <= wanted; ++i) {
    const char c = line[i];
    if (c == '"') {
      // Inside quotes a doubled quote stands for one literal quote, and the extra step skips its
      // second half. A lone quote opens or closes the quoted part, where commas are plain text.
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (c == ',' && !quoted) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  // Drops the surplus field and pads a short line with empty ones, so callers may index every
  // wanted field unchecked.
  fields.resize(wanted);
  return fields;
}

const std::vector<std::filesystem::path>& RegistryFiles() {
  static const std::vector<std::filesystem::path> files{"/usr/share/ieee-data/oui.csv",
                                                        "/usr/share/ieee-data/mam.csv",
                                                        "/usr/share/ieee-data/oui36.csv"};
  return files;
}

bool RegistryInstalled() {
  for (const auto& file : RegistryFiles()) {
    // One absent file is enough to leave out all registry benchmarks.
    if (!std::filesystem::exists(file)) {
      return false;
    }
  }
  return true;
}

// One rule per organization name, with every assignment of that name.
const RuleTexts& RegistryRules() {
  // Parsed on the first call and then kept. Callers pass the result in as an argument, so the
  // parsing happens before their timed loops.
  static const RuleTexts rules = [] {
    std::map<std::string, std::vector<std::string>> byOrganization;
    for (const auto& file : RegistryFiles()) {
      std::ifstream in(file);
      std::string line;
      std::getline(in, line);  // header
      while (std::getline(in, line)) {
        const std::vector<std::string> fields = CsvFields(line, 3);
        // Blank and short lines arrive here with an empty assignment and are dropped.
        if (!fields[1].empty()) {
          // The map joins a name's assignments across all three files and sorts the names, so the
          // rule order does not depend on the file order.
          byOrganization[fields[2]].push_back(WithColons(fields[1]));
        }
      }
    }
    RuleTexts all;
    for (auto& [organization, texts] : byOrganization) {
      all.push_back(std::move(texts));
    }
    return all;
  }();
  return rules;
}

struct Loader {
  RuleFilter filter{8, ProductArea::kAny};
  SettingsTree settings = LoadDefaultSettings();

  // The callers declare their Loader before the database, so the settings and the filter passed
  // here outlive it.
  std::unique_ptr<VendorDatabase> Load(const RuleTexts& rules) const {
    auto database = std::make_unique<VendorDatabase>(nullptr, settings, filter);
    uint32_t id = 1;
    for (const std::vector<std::string>& texts : rules) {
      CommonRule common(nullptr);
      common.id = id;
      common.confidence = 50;
      // The id doubles as the vendor, so no two rules share one.
      common.host.vendor = id;
      // CreateVendorTable parses the MAC texts here, which makes parsing part of the measured
      // load.
      database->AddRule(
          VendorRule(std::move(common), VendorRules::CreateVendorTable(id, texts, nullptr)));
      ++id;
    }
    // Runs once, after the last rule; the lookups and the table count below use only databases
    // that have passed this point.
    database->Compile();
    return database;
  }
};

std::size_t PrefixCount(const RuleTexts& rules) {
  std::size_t count = 0;
  for (const auto& texts : rules) {
    count += texts.size();
  }
  return count;
}

// Reading the MAC texts, adding the rules and compiling the tables.
void LoadRules(benchmark::State& state, const RuleTexts& rules) {
  const Loader loader;
  for (auto _ : state) {
    auto database = loader.Load(rules);
    benchmark::DoNotOptimize(database->IsCompiled());
  }
  // The size is counted in prefixes, not rules, as registry rules hold differing numbers of them.
  state.SetComplexityN(static_cast<int64_t>(PrefixCount(rules)));
  state.counters["prefixes"] = static_cast<double>(PrefixCount(rules));
  // Loads once more, after the timed loop, just to count the tables.
  state.counters["tables"] = static_cast<double>(loader.Load(rules)->Tables().size());
}

void BM_LoadGenerated(benchmark::State& state) {
  LoadRules(state, GeneratedRules(static_cast<std::size_t>(state.range(0))));
}
BENCHMARK(BM_LoadGenerated)
    ->Arg(12'500)
    ->Arg(25'000)
    ->Arg(50'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// MAC addresses that hit (a random address under a random prefix) or miss every prefix.
std::vector<uint64_t> Probes(const VendorDatabase& database, const RuleTexts& rules, bool hit) {
  // Separate fixed seeds give hits and misses different address streams that repeat from run to
  // run.
  std::mt19937_64 random(hit ? 1 : 2);
  std::vector<uint64_t> macs;
  std::vector<MacPrefixEntry> entries;
  for (const auto& texts : rules) {
    // Parsed again only for the values and digit counts; the id 0 is not used further.
    const VendorTable table = VendorRules::CreateVendorTable(0, texts, nullptr);
    entries.insert(entries.end(), table.begin(), table.end());
  }
  while (macs.size() < kProbes) {
    uint64_t mac = random() >> 16;
    if (hit) {
      const MacPrefixEntry& entry = entries[random() % entries.size()];
      // The prefix fills the top of the 48-bit address and random bits the rest: 6 digits give a
      // shift of 24, so 0x001A2B becomes 0x001A2B000000 plus 24 random bits.
      const uint64_t shift = 48 - 4 * entry.digits;
      mac = (entry.value << shift) | (mac & ((uint64_t{1} << shift) - 1));
    }
    // The database has the last word: a random address that happens to lie under a prefix is no
    // miss and is drawn again. The loop ends only if the rules allow enough addresses of the
    // wanted kind.
    if ((database.FindRule(mac) != nullptr) == hit) {
      macs.push_back(mac);
    }
  }
  return macs;
}

void FindRule(benchmark::State& state, const RuleTexts& rules, bool hit) {
  const Loader loader;
  const auto database = loader.Load(rules);
  // Loading and probe selection come before the loop, so only FindRule and the step to the next
  // address are timed.
  const std::vector<uint64_t> macs = Probes(*database, rules, hit);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(database->FindRule(macs[next]));
    next = (next + 1) % macs.size();
  }
}

void BM_FindRuleHit(benchmark::State& state) {
  FindRule(state, GeneratedRules(50'000), true);
}
void BM_FindRuleMiss(benchmark::State& state) {
  FindRule(state, GeneratedRules(50'000), false);
}
BENCHMARK(BM_FindRuleHit);
BENCHMARK(BM_FindRuleMiss);

// Registered at run time because the choice depends on the installed files.
void RegisterRegistryBenchmarks() {
  if (!RegistryInstalled()) {
    return;
  }
  benchmark::RegisterBenchmark("BM_LoadRegistry", [](benchmark::State& state) {
    LoadRules(state, RegistryRules());
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_FindRuleRegistryHit", [](benchmark::State& state) {
    FindRule(state, RegistryRules(), true);
  });
  benchmark::RegisterBenchmark("BM_FindRuleRegistryMiss", [](benchmark::State& state) {
    FindRule(state, RegistryRules(), false);
  });
}

}  // namespace
}  // namespace asset_discovery

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize removes the flags it knows from argv, so anything left is unknown and ends the
  // program with 1.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  // Must come before RunSpecifiedBenchmarks, which runs only what is registered by then; this
  // extra step is why main is written out.
  asset_discovery::RegisterRegistryBenchmarks();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// Writes the match lines of nmap's service-probe file as a rule set for the host program, the
// same files make_bench_rules writes, so that the engine's per-frame pattern budget can be tried
// under some 12,000 capture patterns of many authors. The file is read where it is installed and
// never copied into the repository.
//   make_nmap_rules <output folder> [--probes <file>] [--literal-prefilters]
// --literal-prefilters: every prefilter is its pattern's longest required literal, also where
// Hyperscan would compile the pattern itself.
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "nmap_probe_rules.h"
#include "rule_set.h"
#include "rule_set_files.h"
#include "rule_yaml.h"

namespace {

using asset_discovery::bench::PrefilterChoice;
using asset_discovery::bench::ProbeRules;

struct Options {
  std::filesystem::path output;
  std::filesystem::path probes = asset_discovery::bench::kNmapServiceProbes;
  PrefilterChoice prefilters = PrefilterChoice::kPatternWhereHyperscanCompilesIt;
};

// None when the arguments are not the tool's.
std::optional<Options> ParseArguments(std::span<char* const> arguments) {
  Options options;
  for (std::size_t next = 0; next < arguments.size(); ++next) {
    const std::string_view argument = arguments[next];
    if (argument == "--literal-prefilters") {
      options.prefilters = PrefilterChoice::kLiteral;
    } else if (argument == "--probes" && next + 1 < arguments.size()) {
      options.probes = arguments[++next];
    } else if (options.output.empty() && !argument.starts_with("--")) {
      options.output = argument;
    } else {
      return std::nullopt;
    }
  }
  return options.output.empty() ? std::nullopt : std::optional(options);
}

ProbeRules ReadProbes(const Options& options) {
  std::ifstream probes(options.probes);
  if (!probes) {
    throw std::runtime_error("cannot read " + options.probes.string());
  }
  return asset_discovery::bench::ConvertServiceProbes(probes, options.prefilters);
}

// Patterns the engine's YAML reader may misread: single-quoted scalars with two quotes in a row.
struct DoubledQuotes {
  std::size_t prefilters = 0;
  std::size_t captures = 0;
};

bool HoldsDoubledQuotes(const std::string& pattern) {
  return asset_discovery::bench::YamlQuoted(pattern).find("''") != std::string::npos;
}

DoubledQuotes CountDoubledQuotes(const ProbeRules& probes) {
  DoubledQuotes count;
  for (const auto& rule : probes.rules) {
    count.prefilters += HoldsDoubledQuotes(rule.prefilters.front().pattern) ? 1 : 0;
    count.captures += HoldsDoubledQuotes(rule.assets.front().pattern) ? 1 : 0;
  }
  return count;
}

void PrintSummary(const ProbeRules& probes) {
  std::printf("%s",
              fmt::format("lines read: {}\nmatch and softmatch lines: {}\nrules written: {} "
                          "({} prefilters are the pattern, {} a literal)\n",
                          probes.linesRead, probes.matchLines, probes.rules.size(),
                          probes.patternPrefilters, probes.rules.size() - probes.patternPrefilters)
                  .c_str());
  for (const auto& [reason, lines] : probes.skippedLines) {
    std::printf("%s", fmt::format("lines skipped, {}: {}\n", reason, lines).c_str());
  }
  const DoubledQuotes quotes = CountDoubledQuotes(probes);
  std::printf("%s", fmt::format("patterns holding '' once quoted: {} prefilters, {} captures\n",
                                quotes.prefilters, quotes.captures)
                        .c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = ParseArguments(
      std::span<char* const>(argv + 1, static_cast<std::size_t>(argc > 0 ? argc - 1 : 0)));
  if (!options) {
    std::fprintf(stderr,
                 "usage: make_nmap_rules <output folder> [--probes <file>] "
                 "[--literal-prefilters]\n");
    return 2;
  }
  try {
    const ProbeRules probes = ReadProbes(*options);
    asset_discovery::bench::WriteRuleSetFiles(asset_discovery::bench::AssetRuleSet(probes.rules),
                                              options->output);
    PrintSummary(probes);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_nmap_rules: %s\n", error.what());
    return 1;
  }
}

// Counts the pattern-search steps that each frame of the given captures needs, as the frame
// pattern budget counts them, with no budget in the way: under the scan benchmarks' rule set, or
// under the rules archive, tables and settings given in the host program's options. Only frames
// that ran a pattern search count. Prints one line per capture and closing lines: the heaviest
// frames, the smallest ratio of the budget (the settings' or the default) to what a frame needed,
// the frames that would spend it, and the steps per byte that would give every frame ten times
// what it needs for a few bases; with --top N, the N frames of the smallest margins.
//   pattern_steps [--rules <zip> [--protocol-stacks <yaml>] [--product-attributes <yaml>]
//                 [--settings <yaml>]] [--top <N>] <capture>...
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "host/factory_texts.h"
#include "reporting/pattern_budget.h"
#include "rule_set.h"
#include "scan_callback.h"
#include "scan_engine.h"
#include "scanner/scanner.h"
#include "settings/settings_tree.h"
#include "support/pcap_replay.h"

namespace asset_discovery::bench {
namespace {

// Put before the settings, whose first occurrence of a key counts: a budget no frame spends.
constexpr const char* kUnboundedBudget =
    "patternBudgetStepsPerByte: 4294967295\npatternBudgetBaseSteps: 4294967295\n";

// What the margin takes as enough.
constexpr double kWantedMargin = 10;
constexpr uint64_t kBases[] = {100'000, 500'000, 1'000'000};

struct Arguments {
  host::HostOptions texts;  // rules and tables; no rules: the scan benchmarks' rule set
  std::size_t top = 0;      // how many of the most bound frames to list
  std::vector<std::filesystem::path> captures;
};

Arguments ParseArguments(std::span<char*> arguments) {
  Arguments parsed;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (!argument.starts_with("--")) {
      parsed.captures.emplace_back(argument);
      continue;
    }
    if (i + 1 == arguments.size()) {
      throw std::invalid_argument(fmt::format("{} needs a value", argument));
    }
    const std::string_view value = arguments[++i];
    if (argument == "--top") {
      parsed.top = std::stoul(std::string(value));
    } else if (argument == "--rules") {
      parsed.texts.rules = std::filesystem::path(value);
    } else if (argument == "--protocol-stacks") {
      parsed.texts.protocolStacks = std::filesystem::path(value);
    } else if (argument == "--product-attributes") {
      parsed.texts.productAttributes = std::filesystem::path(value);
    } else if (argument == "--settings") {
      parsed.texts.settings = std::filesystem::path(value);
    } else {
      throw std::invalid_argument(fmt::format("unknown option {}", argument));
    }
  }
  if (parsed.captures.empty()) {
    throw std::invalid_argument("no capture given");
  }
  return parsed;
}

host::FactoryTexts BenchmarkRuleTexts() {
  const RuleSet rules = GenerateRuleSet();
  return {rules.protocolStackTable, rules.productAttributes, rules.archive, ""};
}

struct FrameCost {
  uint64_t steps = 0;
  uint64_t payloadSize = 0;
  std::string where;
};

double StepsPerByte(const FrameCost& cost) {
  return static_cast<double>(cost.steps) /
         static_cast<double>(std::max<uint64_t>(1, cost.payloadSize));
}

double Margin(const PatternBudgetLimits& limits, const FrameCost& cost) {
  PatternBudget budget(limits);
  budget.Refill(cost.payloadSize);
  return static_cast<double>(budget.Granted()) / static_cast<double>(cost.steps);
}

// The steps per byte that give `cost` the wanted margin over `base`.
uint64_t StepsPerByteWanted(const FrameCost& cost, uint64_t base) {
  const double wanted = kWantedMargin * static_cast<double>(cost.steps);
  if (wanted <= static_cast<double>(base)) {
    return 0;
  }
  const double perByte = (wanted - static_cast<double>(base)) /
                         static_cast<double>(std::max<uint64_t>(1, cost.payloadSize));
  return static_cast<uint64_t>(perByte) + 1;
}

class Heaviest {
 public:
  // `keepFrames`: keep every frame for PrintMostBound.
  Heaviest(PatternBudgetLimits limits, bool keepFrames)
      : limits_(limits), keepFrames_(keepFrames) {}

  void Record(const FrameCost& cost) {
    const double margin = Margin(limits_, cost);
    ++searched_;
    spent_ += margin < 1 ? 1 : 0;
    short_ += margin < kWantedMargin ? 1 : 0;
    if (cost.steps > bySteps_.steps) {
      bySteps_ = cost;
    }
    if (StepsPerByte(cost) > StepsPerByte(byStepsPerByte_)) {
      byStepsPerByte_ = cost;
    }
    if (byMargin_.steps == 0 || margin < Margin(limits_, byMargin_)) {
      byMargin_ = cost;
    }
    for (std::size_t i = 0; i < std::size(kBases); ++i) {
      perByteWanted_[i] = std::max(perByteWanted_[i], StepsPerByteWanted(cost, kBases[i]));
    }
    if (keepFrames_) {
      frames_.push_back(cost);
    }
  }

  void Print(const std::string& name, uint64_t frames) const {
    fmt::print("{}: {} frames, {} with pattern searches\n", name, frames, searched_);
    if (searched_ == 0) {
      return;
    }
    fmt::print("  most steps {} ({} B, {}); most per byte {:.2f} ({} steps, {} B, {})\n",
               bySteps_.steps, bySteps_.payloadSize, bySteps_.where, StepsPerByte(byStepsPerByte_),
               byStepsPerByte_.steps, byStepsPerByte_.payloadSize, byStepsPerByte_.where);
    fmt::print(
        "  budget {} steps per byte plus {}: smallest margin {:.1f} ({} steps, {} B, {}); {} "
        "frames would spend it, {} get less than {:g} times what they need\n",
        limits_.stepsPerByte, limits_.baseSteps, Margin(limits_, byMargin_), byMargin_.steps,
        byMargin_.payloadSize, byMargin_.where, spent_, short_, kWantedMargin);
    fmt::print("  {:g} times what every frame needs:", kWantedMargin);
    for (std::size_t i = 0; i < std::size(kBases); ++i) {
      fmt::print("{} {} per byte plus {}", i == 0 ? "" : ",", perByteWanted_[i], kBases[i]);
    }
    fmt::print("\n");
  }

  // The `count` frames with the smallest margins, the smallest first.
  void PrintMostBound(std::size_t count) const {
    std::vector<FrameCost> frames = frames_;
    const auto byMargin = [this](const FrameCost& a, const FrameCost& b) {
      return Margin(limits_, a) < Margin(limits_, b);
    };
    const auto end = frames.begin() + static_cast<std::ptrdiff_t>(std::min(count, frames.size()));
    std::partial_sort(frames.begin(), end, frames.end(), byMargin);
    for (auto frame = frames.begin(); frame != end; ++frame) {
      fmt::print("  margin {:.1f}: {} steps, {} B, {}\n", Margin(limits_, *frame), frame->steps,
                 frame->payloadSize, frame->where);
    }
  }

 private:
  PatternBudgetLimits limits_;
  FrameCost bySteps_;
  FrameCost byStepsPerByte_;
  FrameCost byMargin_;
  uint64_t searched_ = 0;
  uint64_t spent_ = 0;
  uint64_t short_ = 0;
  uint64_t perByteWanted_[std::size(kBases)] = {};
  bool keepFrames_;
  std::vector<FrameCost> frames_;
};

// Scans every frame of the capture at `path`, recording those that searched in `capture` and in
// `all`. Returns the number of frames.
uint64_t MeasureCapture(const AssetDiscoveryFactory& factory, const std::filesystem::path& path,
                        Heaviest& capture, Heaviest& all) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = factory.CreateScanner(&callback);
  const PatternBudget& budget =
      dynamic_cast<const AssetDiscoveryScanner&>(*scanner).FramePatternBudget();
  const test::CaptureReplay replay(path);
  uint64_t frame = 0;
  for (const api8::Packet& packet : replay.Packets()) {
    ++frame;
    const uint64_t refills = budget.Refills();
    scanner->Scan(packet);
    if (budget.Refills() == refills || budget.Used() == 0) {
      continue;  // skipped, vendor only or unclassified, or no pattern searched
    }
    const FrameCost cost{budget.Used(), budget.PayloadSize(),
                         fmt::format("{} frame {}", path.filename().string(), frame)};
    capture.Record(cost);
    all.Record(cost);
  }
  return frame;
}

int Run(const Arguments& arguments) {
  const host::FactoryTexts texts = arguments.texts.rules.empty()
                                       ? BenchmarkRuleTexts()
                                       : host::ReadFactoryTexts(arguments.texts);
  const PatternBudgetLimits limits = ReadPatternBudgetLimits(ReadSettings(texts.settings));
  const std::string measuringSettings = kUnboundedBudget + texts.settings;
  if (ReadSettings(measuringSettings).GetUnsigned(kPatternBudgetBaseSteps) !=
      std::numeric_limits<uint32_t>::max()) {
    std::fprintf(stderr, "pattern_steps: the settings must be a block map\n");
    return 1;
  }
  RuleProblemTracer tracer;
  test::CountingProfiler profiler;
  const std::unique_ptr<AssetDiscoveryFactory> factory = AssetDiscoveryFactory::Create(
      &tracer, &profiler, texts.protocolStackTable, texts.productAttributes, texts.rulesArchive,
      measuringSettings, 8, ProductArea::kAny);
  if (factory == nullptr) {
    std::fprintf(stderr, "pattern_steps: the rules did not load\n");
    return 1;
  }
  Heaviest all(limits, arguments.top > 0);
  uint64_t frames = 0;
  for (const std::filesystem::path& path : arguments.captures) {
    try {
      Heaviest capture(limits, false);
      const uint64_t captureFrames = MeasureCapture(*factory, path, capture, all);
      frames += captureFrames;
      capture.Print(path.string(), captureFrames);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "pattern_steps: %s: %s\n", path.c_str(), error.what());
    }
  }
  all.Print("all", frames);
  all.PrintMostBound(arguments.top);
  return 0;
}

}  // namespace
}  // namespace asset_discovery::bench

int main(int argc, char** argv) {
  using namespace asset_discovery::bench;
  try {
    return Run(ParseArguments(std::span(argv + 1, argv + argc)));
  } catch (const std::logic_error& error) {  // a bad option, or a --top that is no number
    std::fprintf(stderr,
                 "pattern_steps: %s\nusage: pattern_steps [--rules <zip> [--protocol-stacks "
                 "<yaml>] [--product-attributes <yaml>] [--settings <yaml>]] [--top <N>] "
                 "<capture>...\n",
                 error.what());
    return 2;
  }
}

// Counts the pattern-search steps each frame of the given captures costs under the scan
// benchmarks' rule set, as the frame pattern budget counts them, with no budget in the way. Prints
// one line per capture and a closing one: the heaviest frame in steps and in steps per payload
// byte, and the smallest ratio of the engine's budget to what a frame used, which is what the
// budget's margin is chosen from. With --top N, then the N frames that cost the most steps, each
// with its payload size, the engine's budget for it and the margin.
//   pattern_steps [--top N] <capture>...
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "reporting/pattern_budget.h"
#include "scan_callback.h"
#include "scan_engine.h"
#include "support/pcap_replay.h"

namespace asset_discovery::bench {
namespace {

struct FrameCost {
  uint64_t steps = 0;
  uint64_t payloadSize = 0;
  std::string where;
};

// Per payload byte; an empty payload counts as one byte.
double StepsPerByte(const FrameCost& cost) {
  return static_cast<double>(cost.steps) /
         static_cast<double>(std::max<uint64_t>(1, cost.payloadSize));
}

double BudgetMargin(const FrameCost& cost) {
  const double budget = static_cast<double>(kFramePatternBudget.stepsPerByte * cost.payloadSize +
                                            kFramePatternBudget.baseSteps);
  return cost.steps == 0 ? std::numeric_limits<double>::infinity()
                         : budget / static_cast<double>(cost.steps);
}

struct Heaviest {
  FrameCost bySteps;
  FrameCost byStepsPerByte;
  FrameCost byMargin;
  uint64_t frames = 0;
  uint64_t framesWithSteps = 0;

  void Record(const FrameCost& cost) {
    ++frames;
    framesWithSteps += cost.steps > 0 ? 1 : 0;
    if (cost.steps > bySteps.steps) {
      bySteps = cost;
    }
    if (cost.steps > 0 && StepsPerByte(cost) > StepsPerByte(byStepsPerByte)) {
      byStepsPerByte = cost;
    }
    if (cost.steps > 0 && (byMargin.steps == 0 || BudgetMargin(cost) < BudgetMargin(byMargin))) {
      byMargin = cost;
    }
  }
};

void Print(const std::string& name, const Heaviest& heaviest) {
  std::printf("%s\n",
              fmt::format("{}: {} frames, {} with pattern searches; most steps {} ({} B, "
                          "{}); most per byte {:.2f} ({} steps, {} B, {}); smallest "
                          "budget margin {:.1f} ({} steps, {} B, {})",
                          name, heaviest.frames, heaviest.framesWithSteps, heaviest.bySteps.steps,
                          heaviest.bySteps.payloadSize, heaviest.bySteps.where,
                          StepsPerByte(heaviest.byStepsPerByte), heaviest.byStepsPerByte.steps,
                          heaviest.byStepsPerByte.payloadSize, heaviest.byStepsPerByte.where,
                          BudgetMargin(heaviest.byMargin), heaviest.byMargin.steps,
                          heaviest.byMargin.payloadSize, heaviest.byMargin.where)
                  .c_str());
}

// The `count` frames of most steps seen so far, the heaviest first.
class TopFrames {
 public:
  explicit TopFrames(std::size_t count) : count_(count) {}

  void Record(const FrameCost& cost) {
    if (count_ == 0 || cost.steps == 0 ||
        (frames_.size() == count_ && cost.steps <= frames_.back().steps)) {
      return;
    }
    const auto place =
        std::upper_bound(frames_.begin(), frames_.end(), cost,
                         [](const FrameCost& a, const FrameCost& b) { return a.steps > b.steps; });
    frames_.insert(place, cost);
    if (frames_.size() > count_) {
      frames_.pop_back();
    }
  }

  void Print() const {
    for (const FrameCost& cost : frames_) {
      const uint64_t budget =
          kFramePatternBudget.stepsPerByte * cost.payloadSize + kFramePatternBudget.baseSteps;
      std::printf("%s\n", fmt::format("  {} steps, {} B, budget {}, margin {:.2f}{}: {}",
                                      cost.steps, cost.payloadSize, budget, BudgetMargin(cost),
                                      cost.steps > budget ? " (over the budget)" : "", cost.where)
                              .c_str());
    }
  }

 private:
  std::size_t count_;
  std::vector<FrameCost> frames_;
};

// Records every frame of the capture at `path` in `capture`, in `all` and in `top`.
void MeasureCapture(const Engine& engine, const std::filesystem::path& path, Heaviest& capture,
                    Heaviest& all, TopFrames& top) {
  const auto budget =
      std::make_shared<PatternBudget>(PatternBudgetLimits{0, std::numeric_limits<uint64_t>::max()});
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine.factory->CreateScanner(&callback, budget);
  const test::CaptureReplay replay(path);
  uint64_t frame = 0;
  for (const api8::Packet& packet : replay.Packets()) {
    ++frame;
    scanner->Scan(packet);
    const FrameCost cost{budget->Used(), budget->PayloadSize(),
                         fmt::format("{} frame {}", path.filename().string(), frame)};
    capture.Record(cost);
    all.Record(cost);
    top.Record(cost);
  }
}

}  // namespace
}  // namespace asset_discovery::bench

int main(int argc, char** argv) {
  using namespace asset_discovery::bench;
  int first = 1;
  std::size_t topCount = 0;
  if (argc > 2 && std::string_view(argv[1]) == "--top") {
    topCount = std::strtoul(argv[2], nullptr, 10);
    first = 3;
  }
  if (argc <= first) {
    std::fprintf(stderr, "usage: pattern_steps [--top N] <capture>...\n");
    return 2;
  }
  const std::unique_ptr<Engine> engine = CreateEngine();
  if (engine->factory == nullptr) {
    std::fprintf(stderr, "pattern_steps: the scan-benchmark rule set did not load\n");
    return 1;
  }
  Heaviest all;
  TopFrames top(topCount);
  for (int i = first; i < argc; ++i) {
    try {
      Heaviest capture;
      MeasureCapture(*engine, argv[i], capture, all, top);
      Print(argv[i], capture);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "pattern_steps: %s: %s\n", argv[i], error.what());
    }
  }
  Print("all", all);
  top.Print();
  return 0;
}

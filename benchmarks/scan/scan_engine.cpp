/*
 * Generates the benchmark rule set, times the creation of a factory from it, and gathers trace
 * lines behind a mutex.
 */
#include "scan_engine.h"

#include <chrono>

namespace asset_discovery::bench {
namespace {

constexpr uint32_t kTraceError = 300;
constexpr uint32_t kTraceWarning = 500;

}  // namespace

component_framework::Result RuleProblemTracer::IsEnabled(uint32_t level) {
  // Code 0: enabled.
  return component_framework::Result(level == kTraceError || level == kTraceWarning ? 0 : 1);
}

component_framework::Result RuleProblemTracer::Write(uint32_t, const char* text, size_t length) {
  const std::lock_guard lock(mutex_);
  lines_.emplace_back(text, length);
  return component_framework::Result(0);
}

// Returns a copy made under the lock, so a caller can read it while other threads still write.
std::vector<std::string> RuleProblemTracer::Lines() const {
  const std::lock_guard lock(mutex_);
  return lines_;
}

std::unique_ptr<Engine> CreateEngine(RuleKinds kinds, const std::string& extraRules) {
  // On the heap before the factory gets pointers to its tracer and profiler, so those addresses
  // stay the same after the return.
  auto engine = std::make_unique<Engine>();
  engine->rules = GenerateRuleSet(kinds, kIeeeDataDirectory, extraRules);
  // Starts after rule generation, so creationSeconds leaves that out.
  const auto start = std::chrono::steady_clock::now();
  engine->factory = AssetDiscoveryFactory::Create(
      &engine->tracer, &engine->profiler, engine->rules.protocolStackTable,
      engine->rules.productAttributes, engine->rules.archive, "", 8, ProductArea::kAny);
  engine->creationSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return engine;
}

}  // namespace asset_discovery::bench

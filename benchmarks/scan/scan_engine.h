#pragma once

#include <cf/core/tracer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "rule_set.h"
#include "support/counting_profiler.h"

namespace asset_discovery::bench {

// Writes nothing; keeps what factory creation reports about rules it skipped or ignored (levels
// 300 and 500). Safe for concurrent use, as scanners trace from every thread.
class RuleProblemTracer final : public component_framework::ITracer {
 public:
  component_framework::Result IsEnabled(uint32_t level) override;
  component_framework::Result Write(uint32_t level, const char* text, size_t length) override;

  std::vector<std::string> Lines() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// The factory the scan benchmarks share, created from the generated rule set with the default
// settings (no profiling, no verbose output), as a host runs it.
struct Engine {
  RuleSet rules;
  RuleProblemTracer tracer;
  test::CountingProfiler profiler;
  std::unique_ptr<AssetDiscoveryFactory> factory;  // null when creation failed
  double creationSeconds = 0;
};

// `extraRules`: see GenerateRuleSet.
std::unique_ptr<Engine> CreateEngine(RuleKinds kinds = {}, const std::string& extraRules = "");

}  // namespace asset_discovery::bench

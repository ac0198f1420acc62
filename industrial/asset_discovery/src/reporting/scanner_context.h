#pragma once

#include <cf/core/profiler.h>
#include <cf/core/tracer.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "reporting/pattern_budget.h"
#include "reporting/samplers.h"

namespace asset_discovery {

class LocalizationIndex;
class SettingsTree;

// The id of the rule of a scanner's latest hit, widened to 64 bits; empty until the first hit,
// never cleared. One per scanner, shared by the scanner and all its sub-scanners.
using LastMatchRecord = std::optional<uint64_t>;

// What a scanner and each of its sub-scanners need while packets are scanned. Copies share the
// LastMatchRecord and the PatternBudget but each owns its own profiler counter map.
struct ScannerContext {
  // Reads "verboseOutput", then "enableProfiling"; irregular values read as false. The pointers
  // are not owned and must outlive every copy.
  ScannerContext(const SettingsTree& settings, component_framework::ITracer* tracer,
                 component_framework::IProfiler* profiler,
                 const LocalizationIndex* localizationIndex);

  bool verboseOutput;
  component_framework::ITracer* tracer;
  component_framework::IProfiler* profiler;
  const LocalizationIndex* localizationIndex;  // names key and value ids in trace lines
  RuleProfiler ruleProfiler;
  std::shared_ptr<LastMatchRecord> lastMatch;  // never null in a context built here
  // The engine's budget, never null in a context built here; the scanner refills it per frame.
  std::shared_ptr<PatternBudget> patternBudget;
};

}  // namespace asset_discovery

/*
 * Sets up what scanning needs from the settings and the host's interfaces. The last-match record
 * and the pattern budget are allocated once here, so copying this context shares them, while
 * constructing a second one starts separate ones.
 */
#include "reporting/scanner_context.h"

#include "settings/settings_tree.h"

namespace asset_discovery {

ScannerContext::ScannerContext(const SettingsTree& settings, component_framework::ITracer* tracer,
                               component_framework::IProfiler* profiler,
                               const LocalizationIndex* localizationIndex)
    : verboseOutput(settings.GetFlag(kVerboseOutput)),
      tracer(tracer),
      profiler(profiler),
      localizationIndex(localizationIndex),
      ruleProfiler(settings.GetFlag(kEnableProfiling), profiler),
      lastMatch(std::make_shared<LastMatchRecord>()),
      patternBudget(std::make_shared<PatternBudget>(ReadPatternBudgetLimits(settings))) {}

}  // namespace asset_discovery

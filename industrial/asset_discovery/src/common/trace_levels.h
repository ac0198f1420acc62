#pragma once

#include <cstdint>

namespace asset_discovery {

// Trace levels of the engine; the host's tracer decides which ones it writes.
inline constexpr uint32_t kTraceError = 300;    // rejected input, skipped rules, caught errors
inline constexpr uint32_t kTraceWarning = 500;  // ignored protocol rules, nothing compiled
inline constexpr uint32_t kTraceInfo = 700;     // entry points, adapters, compile timings
inline constexpr uint32_t kTraceDebug = 800;    // step-by-step progress, per-match detail

inline constexpr const char* kAssetDiscoveryPrefix = "[AssetDiscovery] ";

}  // namespace asset_discovery

#pragma once

#include <cf/core/tracer.h>
#include <fmt/format.h>

#include <cstdint>
#include <string_view>
#include <utility>

namespace asset_discovery {

using component_framework::ITracer;
using component_framework::Trace;

// Writes one line built from fixed pieces (streamed in order). Nothing is built when the level
// is off.
template <typename... Pieces>
void TraceText(ITracer* tracer, uint32_t level, const Pieces&... pieces) {
  Trace trace(tracer, level);
  if (trace.IsEnabled()) {
    (trace.Append() << ... << pieces);
  }
}

// Writes `prefix` followed by a fmt-formatted message. Formatting runs only when the level is on.
template <typename... Args>
void TraceFormat(ITracer* tracer, uint32_t level, std::string_view prefix,
                 fmt::format_string<Args...> format, Args&&... args) {
  Trace trace(tracer, level);
  if (trace.IsEnabled()) {
    trace.Append() << prefix << fmt::format(format, std::forward<Args>(args)...);
  }
}

}  // namespace asset_discovery

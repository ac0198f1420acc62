#pragma once

#include <cf/core/profiler.h>
#include <cf/core/tracer.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/factory_texts.h"
#include "host/plugin_library.h"
#include "host/report_printer.h"
#include "shared/pdk_context/adapters/api8/packet.h"
#include "shared/pdk_context/adapters/localization_entry.h"
#include "shared/pdk_context/product_area.h"

namespace asset_discovery::host {

// One factory of the plug-in and one scanner from it, driven through one API version. The
// scanner goes before the factory, and the factory goes through the plug-in's delete entry.
// Whatever a call into the plug-in throws leaves as a PluginException (plugin_call.h).
class ScanSession {
 public:
  virtual ~ScanSession() = default;

  virtual unsigned ApiVersion() const = 0;
  virtual std::string Version() = 0;
  virtual std::vector<LocalizationEntry> LocalizationTable() = 0;
  // Nothing when the frame cannot be described in this version's record (offsets beyond 16 bits
  // before API 7).
  virtual std::optional<component_framework::Result> Scan(const api8::Packet& packet) = 0;
  // Whether the version tells the rule of the latest hit (API 8 only).
  virtual bool TellsLastRule() const = 0;
  // The rule of the latest hit, when the version tells it and there was one.
  virtual std::optional<uint64_t> LastRuleId() = 0;
};

struct HostServices {
  component_framework::ITracer& tracer;
  component_framework::IProfiler& profiler;
};

// Creates a factory at API version `api` (1 to 8) from `texts` and a scanner that reports to
// `printer`. Throws std::runtime_error when the plug-in creates no factory or no scanner, and
// PluginException when it throws.
// The library, the services and the printer must outlive the session.
std::unique_ptr<ScanSession> OpenSession(const PluginLibrary& library, unsigned api,
                                         const FactoryTexts& texts,
                                         industrial_pdk::api8::ProductArea area,
                                         HostServices services, ReportPrinter& printer);

}  // namespace asset_discovery::host

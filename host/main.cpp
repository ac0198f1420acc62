// The host program: loads the plug-in, creates a factory and a scanner, scans captures and prints
// every report as a JSON line.
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/capture_file.h"
#include "host/capture_scan.h"
#include "host/factory_texts.h"
#include "host/host_options.h"
#include "host/host_services.h"
#include "host/plugin_library.h"
#include "host/progress_meter.h"
#include "host/report_printer.h"
#include "host/scan_session.h"

namespace asset_discovery::host {
namespace {

constexpr const char* kProgram = "asset_discovery_host";
constexpr int kFailure = 1;
constexpr int kUsageFailure = 2;

void PrintError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
}

int Run(std::span<const char* const> arguments) {
  const HostOptions options = ParseOptions(arguments);
  if (options.help) {
    std::fputs(UsageText(kProgram).c_str(), stdout);
    return 0;
  }
  const FactoryTexts texts = ReadFactoryTexts(options);
  std::vector<CaptureFile> captures;
  for (const std::filesystem::path& path : options.captures) {
    captures.emplace_back(path);
  }
  // Locals are destroyed in reverse order, which matters here: the session goes first, while the
  // tracer, profiler and printer it was given still exist, and the library is unloaded after all
  // of them.
  const PluginLibrary library(options.library ? *options.library : DefaultPluginPath());
  StreamTracer tracer(stderr, options.traceLevel);
  SummingProfiler profiler;
  ReportPrinter printer(stdout);
  const std::unique_ptr<ScanSession> session =
      OpenSession(library, options.api, texts, industrial_pdk::api8::ProductArea{options.area},
                  {tracer, profiler}, printer);
  // The table comes from the open session and has to be set before the scan, or the localization
  // ids in the reports would print as null.
  printer.SetLocalizationTable(session->LocalizationTable());

  ProgressMeter progress(stderr, options.progress || isatty(STDERR_FILENO) == 1);
  const ScanTotals totals = ScanCaptures(captures, *session, printer, progress);
  PrintJsonLine(stdout,
                SummaryLine(totals, *session, printer,
                            options.profile ? std::optional(profiler.Totals()) : std::nullopt));
  // The stream's error flag is sticky, so this also catches failed writes of earlier lines, whose
  // results PrintJsonLine ignores. The flush forces out what is still buffered.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    PrintError("cannot write the reports");
    return kFailure;
  }
  return 0;
}

}  // namespace
}  // namespace asset_discovery::host

int main(int argc, char** argv) {
  using namespace asset_discovery::host;
  // When a handler runs, Run's locals are gone and a loaded library is unloaded again. An
  // exception object of a type the plug-in defines could not be used here, which is why CallPlugin
  // converts it earlier.
  try {
    // With argc 0 the span is empty; a plain argc - 1 would become a huge length.
    return Run({argv + 1, static_cast<size_t>(argc > 0 ? argc - 1 : 0)});
  } catch (const UsageError& error) {
    PrintError(std::string(error.what()) + " (see --help)");
    return kUsageFailure;
  } catch (const std::exception& error) {
    PrintError(error.what());
    return kFailure;
  } catch (...) {
    PrintError("unknown failure");
    return kFailure;
  }
}

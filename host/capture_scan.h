#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/capture_file.h"
#include "host/progress_meter.h"
#include "host/report_printer.h"
#include "host/scan_session.h"

namespace asset_discovery::host {

struct ScanTotals {
  uint64_t files = 0;
  uint64_t frames = 0;
  uint64_t framesWithReports = 0;
  uint64_t skippedFrames = 0;                   // not describable in the record of the API version
  std::map<int32_t, uint64_t> failedScans;      // frames by the non-zero code Scan returned
  std::map<std::string, uint64_t> thrownScans;  // frames by the text of what Scan threw
  std::map<uint64_t, uint64_t> ruleFrames;      // frames whose last hit was the rule, by rule id
  double seconds = 0;
};

// Scans every frame of `captures` in order, telling `printer` where each frame is; the reports
// go through the session's callback to `printer`. A frame whose scan throws is counted and the
// next one scanned. Throws CaptureError for a damaged file.
ScanTotals ScanCaptures(std::vector<CaptureFile>& captures, ScanSession& session,
                        ReportPrinter& printer, ProgressMeter& progress);

// The closing line: what was scanned, the reports by kind, the rules that fired and, when
// given, the profiler counters.
Json SummaryLine(const ScanTotals& totals, ScanSession& session, const ReportPrinter& printer,
                 const std::optional<std::map<std::string, uint64_t>>& profile);

}  // namespace asset_discovery::host

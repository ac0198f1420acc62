/*
 * Scans captures frame by frame and turns the resulting counters into the closing JSON line. For
 * each frame ScanCaptures first gives the printer the position and then scans, because reports
 * reach the printer through the session's callback during the scan. The printer's counts are
 * therefore read only afterwards. A frame that is skipped, fails or throws is tallied and the loop
 * goes on, while a CaptureError from reading ends the scan without returning totals.
 */
#include "host/capture_scan.h"

#include <chrono>
#include <cstdio>
#include <numeric>

#include "host/host_packet.h"
#include "host/plugin_call.h"

namespace asset_discovery::host {
namespace {

// "0x8000004B": the codes the way the interface documents them.
std::string CodeText(int32_t code) {
  // The prefix, eight digits and the terminator take 11 bytes. The unsigned cast prints a negative
  // code as its two's complement, so -1 becomes 0xFFFFFFFF.
  char text[16];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<uint32_t>(code));
  return text;
}

// False when the frame could not be described to the plug-in.
bool CountScan(const FrameView& frame, ScanSession& session, ScanTotals& totals) {
  std::optional<component_framework::Result> result;
  try {
    result = session.Scan(HostPacket(frame.bytes, frame.timestampUs));
  } catch (const PluginException& error) {
    ++totals.thrownScans[error.Text()];
    // True because the frame was described and may have reported before the throw.
    return true;
  }
  if (!result) {
    ++totals.skippedFrames;
    return false;
  }
  // A non-zero code still returns true, so one frame can count both here and in framesWithReports.
  if (result->code != 0) {
    ++totals.failedScans[result->code];
  }
  return true;
}

void ScanFrame(const FrameView& frame, ScanSession& session, const ReportPrinter& printer,
               ScanTotals& totals) {
  // What a frame whose scan threw reported before is counted like any other frame's reports.
  if (!CountScan(frame, session, totals) || printer.FrameReports() == 0) {
    return;
  }
  ++totals.framesWithReports;
  // A frame counts for one rule at most, so the ruleFrames counts never add up to more than
  // framesWithReports.
  if (const std::optional<uint64_t> rule = session.LastRuleId()) {
    ++totals.ruleFrames[*rule];
  }
}

}  // namespace

ScanTotals ScanCaptures(std::vector<CaptureFile>& captures, ScanSession& session,
                        ReportPrinter& printer, ProgressMeter& progress) {
  ScanTotals totals;
  const auto start = std::chrono::steady_clock::now();
  for (CaptureFile& capture : captures) {
    ++totals.files;
    // A fresh position per file restarts the index, so the first frame of each file is number 1,
    // while totals.frames runs on across files.
    FramePosition position;
    // The pointer refers to the path inside the capture, so `captures` must not be resized while
    // the position is in use.
    position.file = captures.size() > 1 ? &capture.Path() : nullptr;
    while (const std::optional<FrameView> frame = capture.Next()) {
      ++position.index;
      position.timestampUs = frame->timestampUs;
      printer.SetPosition(position);
      ++totals.frames;
      ScanFrame(*frame, session, printer, totals);
      const auto& counts = printer.Counts();
      progress.Update(capture.Path(), totals.frames,
                      std::accumulate(counts.begin(), counts.end(), uint64_t{0}));
    }
  }
  totals.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return totals;
}

Json SummaryLine(const ScanTotals& totals, ScanSession& session, const ReportPrinter& printer,
                 const std::optional<std::map<std::string, uint64_t>>& profile) {
  Json line;
  line["report"] = "summary";
  line["api"] = session.ApiVersion();
  line["version"] = session.Version();
  line["files"] = totals.files;
  line["frames"] = totals.frames;
  line["framesWithReports"] = totals.framesWithReports;
  line["skippedFrames"] = totals.skippedFrames;
  Json& reports = line["reports"] = Json::object();
  // Relies on the ReportKind values running from 0 without gaps, since the same number indexes
  // Counts().
  for (size_t kind = 0; kind < kReportKindCount; ++kind) {
    reports[std::string(ReportKindName(static_cast<ReportKind>(kind)))] = printer.Counts()[kind];
  }
  if (session.TellsLastRule()) {
    Json& rules = line["rules"] = Json::object();
    for (const auto& [rule, frames] : totals.ruleFrames) {
      rules[std::to_string(rule)] = frames;
    }
  } else {
    // Null means the session cannot tell the last rule; an empty object means that it can, but no
    // rule was counted.
    line["rules"] = nullptr;
  }
  Json& failed = line["failedScans"] = Json::object();
  for (const auto& [code, frames] : totals.failedScans) {
    failed[CodeText(code)] = frames;
  }
  line["thrownScans"] = totals.thrownScans;
  line["seconds"] = totals.seconds;
  line["framesPerSecond"] = totals.seconds > 0 ? totals.frames / totals.seconds : 0.0;
  if (profile) {
    line["profile"] = *profile;
  }
  return line;
}

}  // namespace asset_discovery::host

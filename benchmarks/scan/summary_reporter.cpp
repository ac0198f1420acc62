/*
 * Gathers the counters of the runs while the console report is printed, then adds a summary of
 * throughput, ratios and thread speed-up. ReportContext stores the load, ReportRuns fills
 * counters_, and Finalize reads both at the end through the print methods. The tables find their
 * rows by benchmark name prefix and counter name, so a benchmark renamed without changing the
 * prefixes here drops out of the summary.
 */
#include "summary_reporter.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <fstream>
#include <numeric>
#include <set>
#include <string_view>

namespace asset_discovery::bench {
namespace {

// The closing slash matters: without it the first prefix would also match the names that begin
// with BM_EngineScanThreads.
constexpr std::string_view kEngine = "BM_EngineScan/";
constexpr std::string_view kRaw = "BM_RawHyperscan/";
constexpr std::string_view kRatio = "BM_EngineOverRaw/";
constexpr std::string_view kThreads = "BM_EngineScanThreads/";

double Mean(const std::vector<double>& values) {
  if (values.empty()) {
    return 0;
  }
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  std::string five;
  std::string fifteen;
  file >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

// Keeps the columns aligned at 12 characters. Zero stands for a missing value, as Value returns
// it, and is shown as "-".
std::string Number(double value, int precision) {
  return value > 0 ? fmt::format("{:12.{}f}", value, precision) : fmt::format("{:>12}", "-");
}

// The names after `prefix`, in order.
std::set<std::string> NamesAfter(std::string_view prefix, const std::vector<std::string>& names) {
  std::set<std::string> rest;
  for (const std::string& name : names) {
    if (name.starts_with(prefix)) {
      rest.insert(name.substr(prefix.size()));
    }
  }
  return rest;
}

}  // namespace

bool SummaryReporter::ReportContext(const Context& context) {
  startLoad_ = context.cpu_info.load_avg;
  return ConsoleReporter::ReportContext(context);
}

void SummaryReporter::ReportRuns(const std::vector<Run>& runs) {
  ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) {
      continue;
    }
    // Repetitions of one benchmark and their aggregates share this key, so the single values and
    // the median meet in one entry.
    Counters& counters = counters_[{run.run_name.function_name, run.threads}];
    for (const auto& [name, counter] : run.counters) {
      // Of the aggregates only the median is kept; mean, stddev and the others are dropped.
      if (run.run_type == Run::RT_Iteration) {
        counters[name].runs.push_back(counter.value);
      } else if (run.aggregate_name == "median") {
        counters[name].median = counter.value;
      }
    }
  }
}

double SummaryReporter::Value(const Key& key, const std::string& counter) const {
  const auto counters = counters_.find(key);
  if (counters == counters_.end()) {
    return 0;
  }
  const auto values = counters->second.find(counter);
  if (values == counters->second.end()) {
    return 0;
  }
  // For runs of 10, 20 and 60 the median 20 is returned; without a median it would be the mean,
  // 30.
  return values->second.median > 0 ? values->second.median : Mean(values->second.runs);
}

void SummaryReporter::PrintCaptures(std::ostream& out) const {
  std::vector<std::string> names;
  for (const auto& [key, counters] : counters_) {
    names.push_back(key.first);
  }
  // The union of both name sets, so a capture measured by only one of the two benchmarks still
  // gets a row, with "-" for the other.
  std::set<std::string> captures = NamesAfter(kEngine, names);
  captures.merge(NamesAfter(kRaw, names));
  fmt::print(out, "separate runs:\n{:<32} {:>12} {:>12} {:>12} {:>12}\n", "capture", "engine pkt/s",
             "raw pkt/s", "engine MB/s", "raw MB/s");
  for (const std::string& capture : captures) {
    const Key engine{std::string(kEngine) + capture, 1};
    const Key raw{std::string(kRaw) + capture, 1};
    fmt::print(out, "{:<32} {} {} {} {}\n", capture, Number(Value(engine, "items_per_second"), 0),
               Number(Value(raw, "items_per_second"), 0),
               Number(Value(engine, "bytes_per_second") / 1e6, 1),
               Number(Value(raw, "bytes_per_second") / 1e6, 1));
  }
}

void SummaryReporter::PrintRatios(std::ostream& out) const {
  fmt::print(out, "interleaved engine and raw passes on one thread:\n{:<32} {:>12} {:>12} {:>12}\n",
             "capture/rules", "engine pkt/s", "raw pkt/s", "engine/raw");
  // The map is sorted by name, which puts the rows of one capture together. The ratio is a counter
  // of the benchmark itself, not a quotient of the two columns.
  for (const auto& [key, counters] : counters_) {
    if (key.first.starts_with(kRatio)) {
      fmt::print(out, "{:<32} {} {} {}\n", key.first.substr(kRatio.size()),
                 Number(Value(key, "engine_pkt/s"), 0), Number(Value(key, "raw_pkt/s"), 0),
                 Number(Value(key, "engine/raw"), 3));
    }
  }
}

void SummaryReporter::PrintThreads(std::ostream& out) const {
  fmt::print(out, "scanners on threads (wall-clock rates):\n");
  for (const auto& [key, counters] : counters_) {
    if (!key.first.starts_with(kThreads)) {
      continue;
    }
    // The run of the same benchmark on one thread is the base: 100 packets per second there and
    // 350 on four threads give 3.50. Without that run the speed-up is "-", which also avoids a
    // division by zero.
    const double single = Value({key.first, 1}, "items_per_second");
    const double packets = Value(key, "items_per_second");
    fmt::print(out, "{:<32} threads:{:<2} {} pkt/s  speed-up {}\n",
               key.first.substr(kThreads.size()), key.second, Number(packets, 0),
               single > 0 ? fmt::format("{:5.2f}", packets / single) : std::string("-"));
  }
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::ostream& out = GetOutputStream();
  fmt::print(out, "\nScan summary (medians with repetitions, else means)\n");
  // The format .2f applies to each element of the joined start load; the end load is read at this
  // moment.
  fmt::print(out, "load average at start: {:.2f}, at end: {}; {} CPUs\n",
             fmt::join(startLoad_, " "), LoadAverage(), benchmark::CPUInfo::Get().num_cpus);
  PrintCaptures(out);
  PrintRatios(out);
  PrintThreads(out);
}

}  // namespace asset_discovery::bench

#include "summary_reporter.h"

#include <fmt/format.h>
#include <fmt/ostream.h>

#include <fstream>
#include <numeric>
#include <set>

namespace asset_discovery::bench {
namespace {

constexpr const char* kEngine = "BM_EngineScan/";
constexpr const char* kRaw = "BM_RawHyperscan/";
constexpr const char* kThreads = "BM_EngineScanThreads/";

double Mean(const std::vector<double>& values) {
  if (values.empty()) {
    return 0;
  }
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

double Counter(const benchmark::BenchmarkReporter::Run& run, const char* name) {
  const auto found = run.counters.find(name);
  return found == run.counters.end() ? 0 : found->second.value;
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one;
  std::string five;
  std::string fifteen;
  file >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

std::string Rate(double perSecond) {
  return perSecond > 0 ? fmt::format("{:12.0f}", perSecond) : fmt::format("{:>12}", "-");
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
    Rates& rates = rates_[{run.run_name.function_name, run.threads}];
    if (run.run_type == Run::RT_Iteration) {
      rates.packets.push_back(Counter(run, "items_per_second"));
      rates.bytes.push_back(Counter(run, "bytes_per_second"));
    } else if (run.aggregate_name == "median") {
      rates.medianPackets = Counter(run, "items_per_second");
      rates.medianBytes = Counter(run, "bytes_per_second");
    }
  }
}

double SummaryReporter::Packets(const Key& key) const {
  const auto found = rates_.find(key);
  if (found == rates_.end()) {
    return 0;
  }
  return found->second.medianPackets > 0 ? found->second.medianPackets
                                         : Mean(found->second.packets);
}

double SummaryReporter::Bytes(const Key& key) const {
  const auto found = rates_.find(key);
  if (found == rates_.end()) {
    return 0;
  }
  return found->second.medianBytes > 0 ? found->second.medianBytes : Mean(found->second.bytes);
}

void SummaryReporter::PrintCaptures(std::ostream& out) const {
  std::set<std::string> captures;
  for (const auto& [key, rates] : rates_) {
    for (const std::string prefix : {kEngine, kRaw}) {
      if (key.first.starts_with(prefix)) {
        captures.insert(key.first.substr(prefix.size()));
      }
    }
  }
  fmt::print(out, "{:<18} {:>12} {:>12} {:>10} {:>12}\n", "capture", "engine pkt/s", "raw pkt/s",
             "engine/raw", "engine MB/s");
  for (const std::string& capture : captures) {
    const double engine = Packets({kEngine + capture, 1});
    const double raw = Packets({kRaw + capture, 1});
    const std::string ratio =
        engine > 0 && raw > 0 ? fmt::format("{:10.3f}", engine / raw) : fmt::format("{:>10}", "-");
    fmt::print(out, "{:<18} {} {} {} {:12.1f}\n", capture, Rate(engine), Rate(raw), ratio,
               Bytes({kEngine + capture, 1}) / 1e6);
  }
}

void SummaryReporter::PrintThreads(std::ostream& out) const {
  for (const auto& [key, rates] : rates_) {
    if (!key.first.starts_with(kThreads)) {
      continue;
    }
    const double single = Packets({key.first, 1});
    const double packets = Packets(key);
    fmt::print(out, "{} threads:{:<2} {} pkt/s  speed-up {}\n", key.first, key.second,
               Rate(packets),
               single > 0 ? fmt::format("{:5.2f}", packets / single) : std::string("-"));
  }
}

void SummaryReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::ostream& out = GetOutputStream();
  fmt::print(out, "\nScan summary (medians with repetitions, else means)\n");
  fmt::print(out, "load average at start: {:.2f}, at end: {}; {} CPUs\n",
             fmt::join(startLoad_, " "), LoadAverage(), benchmark::CPUInfo::Get().num_cpus);
  PrintCaptures(out);
  PrintThreads(out);
}

}  // namespace asset_discovery::bench

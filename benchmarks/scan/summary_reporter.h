#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace asset_discovery::bench {

// The console report, followed by a summary of the scan benchmarks: per capture the packets and
// bytes per second of the engine and of raw Hyperscan, the engine/raw ratios of the interleaved
// runs (the whole rule set and its parts), and the speed-up of the threaded runs over one
// thread. With repetitions the medians are used, else the mean of the runs. The load of the
// machine at the start and at the end is shown beside them.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Values {
    std::vector<double> runs;  // one per run
    double median = 0;         // from the median aggregate; 0 without repetitions
  };
  // By {benchmark name without its options, threads}, then by counter name.
  using Key = std::pair<std::string, int64_t>;
  using Counters = std::map<std::string, Values>;

  // The median, else the mean of the runs; 0 when the benchmark or counter is missing.
  double Value(const Key& key, const std::string& counter) const;
  void PrintCaptures(std::ostream& out) const;
  void PrintRatios(std::ostream& out) const;
  void PrintThreads(std::ostream& out) const;

  std::map<Key, Counters> counters_;
  std::vector<double> startLoad_;
};

}  // namespace asset_discovery::bench

#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace asset_discovery::bench {

// The console report, followed by a summary of the scan benchmarks: per capture the packets per
// second of the engine and of raw Hyperscan and their ratio, and the speed-up of the threaded
// runs over one thread. With repetitions the medians are used, else the mean of the runs. The
// load of the machine at the start and at the end is shown beside them.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  bool ReportContext(const Context& context) override;
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Rates {
    std::vector<double> packets;  // per second, one per run
    std::vector<double> bytes;
    double medianPackets = 0;  // from the median aggregate; 0 without repetitions
    double medianBytes = 0;
  };
  // By {benchmark family and capture, threads}.
  using Key = std::pair<std::string, int64_t>;

  double Packets(const Key& key) const;
  double Bytes(const Key& key) const;
  void PrintCaptures(std::ostream& out) const;
  void PrintThreads(std::ostream& out) const;

  std::map<Key, Rates> rates_;
  std::vector<double> startLoad_;
};

}  // namespace asset_discovery::bench

// Scan speed of the engine's hot path over real captures: one scanner of a factory built from a
// generated rule set of field size (asset, protocol, port-only, fingerprint and IEEE vendor
// rules) scans every frame of a capture, as a host passes them. Beside it raw Hyperscan scans
// the same payloads with the same class databases, so that the engine's own cost reads as the
// ratio of the two, measured on interleaved passes too, also for the engine with parts of the
// rule set, which shows what each matcher adds; and several scanners of the one factory scan on
// as many threads.
//
// One iteration is one pass over the capture; items are packets, bytes are frame bytes. The
// captures are read into memory before any clock runs. A capture that is absent (a checkout
// without the shared collection) is not registered, with a message saying so.
#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <time.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "raw_hyperscan.h"
#include "scan_callback.h"
#include "scan_engine.h"
#include "summary_reporter.h"
#include "support/allocation_counter.h"
#include "support/pcap_replay.h"

namespace asset_discovery::bench {
namespace {

constexpr const char* kCaptures[] = {"ics-mixed", "ndpi-mixed", "tcp-syn-synack"};
// The capture the threaded runs scan.
constexpr const char* kThreadsCapture = "ics-mixed";
constexpr double kMinSeconds = 1.0;

struct Capture {
  std::string name;
  test::CaptureReplay replay;
  uint64_t frameBytes = 0;
};

uint64_t FrameBytes(const test::CaptureReplay& replay) {
  uint64_t bytes = 0;
  for (const api8::Packet& packet : replay.Packets()) {
    bytes += packet.frameLength;
  }
  return bytes;
}

void SetRates(benchmark::State& state, const Capture& capture) {
  const auto iterations = static_cast<int64_t>(state.iterations());
  state.SetItemsProcessed(iterations * static_cast<int64_t>(capture.replay.Packets().size()));
  state.SetBytesProcessed(iterations * static_cast<int64_t>(capture.frameBytes));
}

// What the host saw per packet, averaged over the threads of a threaded run.
void SetReportCounters(benchmark::State& state, const CountingCallback& callback,
                       uint64_t allocations, double packets) {
  using benchmark::Counter;
  const auto perPacket = [&](uint64_t count) {
    return Counter(static_cast<double>(count) / packets, Counter::kAvgThreads);
  };
  state.counters["hits/pkt"] = perPacket(callback.Hosts());
  state.counters["reports/pkt"] = perPacket(callback.Hosts() + callback.Attributes());
  state.counters["text_B/pkt"] = perPacket(callback.TextBytes());
  state.counters["allocs/pkt"] = perPacket(allocations);
}

void ScanPass(api8::IScanner& scanner, std::span<const api8::Packet> packets) {
  for (const api8::Packet& packet : packets) {
    benchmark::DoNotOptimize(scanner.Scan(packet));
  }
}

void ScanPass(RawHyperscanScanner& scanner, std::span<const api8::Packet> packets) {
  for (const api8::Packet& packet : packets) {
    benchmark::DoNotOptimize(scanner.Scan(packet));
  }
}

// The CPU time of the calling thread: time the thread waited for a processor is left out.
double ThreadSeconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

// Each thread scans with a scanner and callback of its own.
void BM_EngineScan(benchmark::State& state, const Engine* engine, const Capture* capture) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  if (scanner == nullptr) {
    state.SkipWithError("the factory made no scanner");
    return;
  }
  const auto packets = capture->replay.Packets();
  const uint64_t allocationsBefore = ThreadAllocations();
  for (auto _ : state) {
    ScanPass(*scanner, packets);
  }
  const uint64_t allocations = ThreadAllocations() - allocationsBefore;
  benchmark::DoNotOptimize(callback.TextBytes());
  SetRates(state, *capture);
  SetReportCounters(state, callback, allocations,
                    static_cast<double>(state.iterations()) * static_cast<double>(packets.size()));
}

void BM_RawHyperscan(benchmark::State& state, const Engine* engine, const Capture* capture) {
  RawHyperscanScanner scanner(*engine->factory->GetAssetDatabase());
  const auto packets = capture->replay.Packets();
  for (auto _ : state) {
    ScanPass(scanner, packets);
  }
  SetRates(state, *capture);
}

// An engine pass and a raw Hyperscan pass in turn on one thread, each timed on the thread's CPU
// clock, so that both see the same machine: on a loaded machine the speed drifts more from one
// benchmark to the next than from one pass to the next.
void BM_EngineOverRaw(benchmark::State& state, const Engine* engine, const Capture* capture) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  if (scanner == nullptr) {
    state.SkipWithError("the factory made no scanner");
    return;
  }
  RawHyperscanScanner raw(*engine->factory->GetAssetDatabase());
  const auto packets = capture->replay.Packets();
  double engineSeconds = 0;
  double rawSeconds = 0;
  for (auto _ : state) {
    const double start = ThreadSeconds();
    ScanPass(*scanner, packets);
    const double middle = ThreadSeconds();
    ScanPass(raw, packets);
    engineSeconds += middle - start;
    rawSeconds += ThreadSeconds() - middle;
  }
  benchmark::DoNotOptimize(callback.TextBytes());
  const double scanned =
      static_cast<double>(state.iterations()) * static_cast<double>(packets.size());
  state.counters["engine_pkt/s"] = scanned / engineSeconds;
  state.counters["raw_pkt/s"] = scanned / rawSeconds;
  state.counters["engine/raw"] = rawSeconds / engineSeconds;
}

void PrintRuleSet(const Engine& engine) {
  const RuleSet& rules = engine.rules;
  fmt::print(
      "rule set: {} pattern rules ({} protocol rules), {} port-only rules, {} fingerprint "
      "rules, {} vendor rules with {} prefixes; factory created in {:.2f} s\n",
      rules.assetRules, rules.protocolRules, rules.portOnlyRules, rules.fingerprintRules,
      rules.vendorRules, rules.vendorPrefixes, engine.creationSeconds);
  if (rules.vendorFiles.empty()) {
    fmt::print("no vendor rules: the IEEE registry (Debian package ieee-data) is not in {}\n",
               kIeeeDataDirectory.string());
  }
  const std::vector<std::string> problems = engine.tracer.Lines();
  fmt::print("rules skipped or ignored at creation: {}\n", problems.size());
  for (std::size_t i = 0; i < problems.size() && i < 20; ++i) {
    fmt::print("  {}\n", problems[i]);
  }
}

// The share of each frame class and of the segments the fingerprint rules look at.
void PrintCaptureProfile(const Capture& capture) {
  std::array<uint64_t, AssetDatabase::kClassCount> classes{};
  uint64_t fingerprinted = 0;
  uint64_t payloadBytes = 0;
  for (const api8::Packet& packet : capture.replay.Packets()) {
    ++classes[RawHyperscanScanner::FrameClass(packet)];
    const uint8_t tcpFlags = api8::TcpHeaderFlagsOf(packet.packetFlags);
    fingerprinted += packet.ipProtocol == 6 && (tcpFlags == 0x02 || tcpFlags == 0x12) ? 1 : 0;
    payloadBytes += packet.payloadEnd - packet.payloadBegin;
  }
  fmt::print(
      "{}: {} packets, {} frame bytes, {} payload bytes; eth {} ipv4 {} tcp {} udp {} goose {} "
      "lldp {} cdp {} llc {}; SYN or SYN+ACK {}\n",
      capture.name, capture.replay.Packets().size(), capture.frameBytes, payloadBytes, classes[1],
      classes[2], classes[3], classes[4], classes[5], classes[6], classes[7], classes[8],
      fingerprinted);
}

std::vector<std::unique_ptr<Capture>> LoadCaptures() {
  std::vector<std::unique_ptr<Capture>> captures;
  for (const char* name : kCaptures) {
    const std::filesystem::path path = test::SharedCapturePath(fmt::format("bench/{}.pcap", name));
    if (!std::filesystem::exists(path)) {
      fmt::print("skipping {}: capture {} is absent\n", name, path.string());
      continue;
    }
    try {
      test::CaptureReplay replay(path);
      const uint64_t bytes = FrameBytes(replay);
      captures.push_back(std::make_unique<Capture>(Capture{name, std::move(replay), bytes}));
      PrintCaptureProfile(*captures.back());
    } catch (const std::exception& error) {
      fmt::print("skipping {}: {}\n", name, error.what());
    }
  }
  return captures;
}

// The engine with a part of the rule set: what each matcher costs.
struct PartialEngine {
  std::string parts;
  std::unique_ptr<Engine> engine;
};

std::vector<PartialEngine> CreatePartialEngines(bool withVendors) {
  std::vector<PartialEngine> engines;
  engines.push_back({"asset", CreateEngine({.fingerprints = false, .vendors = false})});
  engines.push_back({"asset+fingerprint", CreateEngine({.fingerprints = true, .vendors = false})});
  if (withVendors) {
    engines.push_back({"asset+vendor", CreateEngine({.fingerprints = false, .vendors = true})});
  }
  return engines;
}

benchmark::internal::Benchmark* RegisterScan(const std::string& name, const Engine& engine,
                                             const Capture& capture) {
  return benchmark::RegisterBenchmark(name.c_str(), BM_EngineScan, &engine, &capture)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds);
}

void RegisterRatio(const std::string& name, const Engine& engine, const Capture& capture) {
  benchmark::RegisterBenchmark(name.c_str(), BM_EngineOverRaw, &engine, &capture)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(kMinSeconds);
}

void RegisterBenchmarks(const Engine& engine, const std::vector<PartialEngine>& partialEngines,
                        const std::vector<std::unique_ptr<Capture>>& captures) {
  for (const auto& capture : captures) {
    RegisterScan(fmt::format("BM_EngineScan/{}", capture->name), engine, *capture);
    benchmark::RegisterBenchmark(fmt::format("BM_RawHyperscan/{}", capture->name).c_str(),
                                 BM_RawHyperscan, &engine, capture.get())
        ->Unit(benchmark::kMillisecond)
        ->MinTime(kMinSeconds);
    RegisterRatio(fmt::format("BM_EngineOverRaw/{}/all", capture->name), engine, *capture);
    for (const PartialEngine& partial : partialEngines) {
      if (partial.engine->factory != nullptr) {
        RegisterRatio(fmt::format("BM_EngineOverRaw/{}/{}", capture->name, partial.parts),
                      *partial.engine, *capture);
      }
    }
    if (capture->name == kThreadsCapture) {
      RegisterScan(fmt::format("BM_EngineScanThreads/{}", capture->name), engine, *capture)
          ->UseRealTime()
          ->Threads(1)
          ->Threads(2)
          ->Threads(4)
          ->Threads(8);
    }
  }
}

}  // namespace
}  // namespace asset_discovery::bench

int main(int argc, char** argv) {
  using namespace asset_discovery::bench;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const std::unique_ptr<Engine> engine = CreateEngine();
  PrintRuleSet(*engine);
  if (engine->factory == nullptr) {
    fmt::print("factory creation failed: nothing to run\n");
    return 1;
  }
  const std::vector<std::unique_ptr<Capture>> captures = LoadCaptures();
  if (captures.empty()) {
    fmt::print("no capture of the shared collection is present: nothing to run\n");
    return 0;
  }
  const std::vector<PartialEngine> partialEngines =
      CreatePartialEngines(!engine->rules.vendorFiles.empty());
  RegisterBenchmarks(*engine, partialEngines, captures);
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}

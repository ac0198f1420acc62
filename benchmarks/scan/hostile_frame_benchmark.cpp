// What one frame can cost Scan: a normal frame, the mean and the slowest frame of each capture
// under the scan-benchmark rule set, against frames built to make attribute patterns backtrack,
// each under a factory of its own with the one rule it targets, and all of them under one factory
// that holds the whole scan-benchmark rule set with every hostile rule, as a host runs them. The
// frame's pattern budget (or Boost.Regex's own limit) stops the searches of a hostile frame, and
// Scan then answers 0x8000004B. Each iteration scans the one frame (a whole capture for the
// mean); the "code" counter is Scan's answer.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "scan_callback.h"
#include "scan_engine.h"
#include "support/counting_profiler.h"
#include "support/frame_builder.h"
#include "support/host_packet.h"
#include "support/pcap_replay.h"
#include "support/recording_tracer.h"
#include "support/zip_builder.h"

namespace asset_discovery::bench {
namespace {

constexpr const char* kCaptures[] = {"ics-mixed", "ndpi-mixed", "tcp-syn-synack"};
constexpr double kMinSeconds = 0.5;

// A payload that fills a 1514-byte TCP frame.
constexpr std::size_t kFullPayload = 1460;

// The payload of a jumbo frame of 2254 bytes.
constexpr std::size_t kJumboPayload = 2200;

struct HostileCase {
  const char* name;
  std::string rule;  // the asset_rule map
  std::string payload;
};

// Ids from 1 on, beside the benchmark rules' ids from 10000 on.
std::string HostileRule(uint32_t id, const std::string& prefilter, const std::string& pattern,
                        const std::string& postProcessor = "") {
  return fmt::format(
      "{{id: {}, confidence: 50, message: m, protocols: [tcp], host: {{key: src_ip}}, "
      "prefilter: {{pattern: '{}', flags: s}}, asset: {{type: software, key: AssetKey_Os, "
      "pattern: '{}'{}}}}}",
      id, prefilter, pattern, postProcessor.empty() ? "" : ", post_processor: " + postProcessor);
}

// A session-setup request of `size` bytes whose UTF-16 text never ends in two zero bytes.
std::string SmbSessionSetup(std::size_t size) {
  std::string payload("\x00\x00\x05\xa0\xffSMB\x73", 9);
  while (payload.size() + 2 <= size) {
    payload.append("A\0", 2);
  }
  return payload;
}

std::vector<HostileCase> HostileCases() {
  const std::string smb =
      R"(.*?((?:[\x20-\x7e]\x00){2,})\x00\x00((?:[\x20-\x7e]\x00){2,})\x00\x00)";
  const std::string commas = "name=(.*),(.*),(.*);";
  return {
      {"smb_session_setup_1514",
       HostileRule(1, R"(\xffSMB\x73)", smb, "convert_utf16_ascii_to_utf8"),
       SmbSessionSetup(kFullPayload)},
      {"smb_session_setup_2254",
       HostileRule(2, R"(\xffSMB\x73)", smb, "convert_utf16_ascii_to_utf8"),
       SmbSessionSetup(kJumboPayload)},
      {"commas_1514", HostileRule(3, "name=", commas),
       "name=" + std::string(kFullPayload - 5, ',')},
      {"commas_11k", HostileRule(4, "name=", commas), "name=" + std::string(11000, ',')},
      {"nested_repeat_68", HostileRule(5, "aaaa", R"((\w+\s?)+;)"), std::string(68, 'a')},
      {"starred_repeat_48", HostileRule(6, "aaaa", "([a-z]+)*="), std::string(48, 'a')},
  };
}

// Every hostile rule, for a factory that holds them all besides the benchmark rules.
std::string HostileRuleFile(const std::vector<HostileCase>& cases) {
  std::string file;
  for (const HostileCase& hostile : cases) {
    file += "asset_rule: " + hostile.rule + "\n";
  }
  return file;
}

test::Bytes HostileFrame(const HostileCase& hostile) {
  return test::Ethernet().Tcp().Psh().Ack().Ports(50000, 445).Payload(hostile.payload).Build();
}

std::unique_ptr<AssetDiscoveryFactory> HostileFactory(const HostileCase& hostile,
                                                      test::RecordingTracer& tracer,
                                                      test::CountingProfiler& profiler) {
  tracer.DisableAll();
  const std::string archive =
      test::BuildZip({{"rules/hostile.yaml", "asset_rule: " + hostile.rule + "\n"},
                      {"protocol_stack_features_v3.yaml", "features: {}\n"}});
  return AssetDiscoveryFactory::Create(&tracer, &profiler, "", "attributes: []\n", archive, "", 8,
                                       ProductArea::kAny);
}

void ScanOneFrame(benchmark::State& state, api8::IScanner& scanner, const api8::Packet& packet) {
  api8::Result result;
  for (auto _ : state) {
    result = scanner.Scan(packet);
    benchmark::DoNotOptimize(result);
  }
  state.counters["code"] = static_cast<double>(static_cast<uint32_t>(result.code));
  state.counters["frame_B"] = static_cast<double>(packet.frameLength);
}

void BM_HostileFrame(benchmark::State& state, const HostileCase* hostile) {
  test::RecordingTracer tracer;
  test::CountingProfiler profiler;
  const std::unique_ptr<AssetDiscoveryFactory> factory = HostileFactory(*hostile, tracer, profiler);
  if (factory == nullptr) {
    state.SkipWithError("the hostile rule did not load");
    return;
  }
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = factory->CreateScanner(&callback);
  const test::Bytes frame = HostileFrame(*hostile);
  ScanOneFrame(state, *scanner, test::HostPacket(frame));
}

void BM_HostileFrameInRuleSet(benchmark::State& state, const Engine* engine,
                              const HostileCase* hostile) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  const test::Bytes frame = HostileFrame(*hostile);
  ScanOneFrame(state, *scanner, test::HostPacket(frame));
}

void BM_NormalFrame(benchmark::State& state, const Engine* engine) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  const test::Bytes frame = test::Ethernet()
                                .Tcp()
                                .Psh()
                                .Ack()
                                .Ports(80, 50000)
                                .Payload(
                                    "HTTP/1.1 200 OK\r\nServer: Apache/2.4.57 (Debian)\r\n"
                                    "Content-Type: text/html\r\nContent-Length: 12\r\n\r\n"
                                    "<html></html>")
                                .Build();
  ScanOneFrame(state, *scanner, test::HostPacket(frame));
}

// The frame of `replay` that one scan takes longest over, by the best of three passes.
std::size_t SlowestFrame(api8::IScanner& scanner, const test::CaptureReplay& replay) {
  const auto packets = replay.Packets();
  std::vector<double> best(packets.size(), 1e9);
  for (int pass = 0; pass < 3; ++pass) {
    for (std::size_t i = 0; i < packets.size(); ++i) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(scanner.Scan(packets[i]));
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      best[i] = std::min(best[i], seconds);
    }
  }
  std::size_t slowest = 0;
  for (std::size_t i = 1; i < best.size(); ++i) {
    slowest = best[i] > best[slowest] ? i : slowest;
  }
  return slowest;
}

// One iteration scans the whole capture; the time per frame is the capture's time over its
// frames ("frame_us").
void BM_MeanCaptureFrame(benchmark::State& state, const Engine* engine,
                         const test::CaptureReplay* replay) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  for (auto _ : state) {
    for (const api8::Packet& packet : replay->Packets()) {
      benchmark::DoNotOptimize(scanner->Scan(packet));
    }
  }
  const auto frames = static_cast<double>(replay->Packets().size());
  state.counters["frame_us"] = benchmark::Counter(
      frames * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SlowestCaptureFrame(benchmark::State& state, const Engine* engine,
                            const test::CaptureReplay* replay) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  const std::size_t slowest = SlowestFrame(*scanner, *replay);
  state.counters["frame_no"] = static_cast<double>(slowest + 1);
  ScanOneFrame(state, *scanner, replay->Packets()[slowest]);
}

}  // namespace
}  // namespace asset_discovery::bench

int main(int argc, char** argv) {
  using namespace asset_discovery::bench;
  benchmark::Initialize(&argc, argv);
  static const std::vector<HostileCase> hostile = HostileCases();
  const std::unique_ptr<Engine> engine = CreateEngine();
  const std::unique_ptr<Engine> hostileEngine = CreateEngine({}, HostileRuleFile(hostile));
  if (engine->factory == nullptr || hostileEngine->factory == nullptr) {
    std::fprintf(stderr, "the scan-benchmark rule set did not load\n");
    return 1;
  }
  benchmark::RegisterBenchmark("NormalFrame", BM_NormalFrame, engine.get())
      ->MinTime(kMinSeconds)
      ->Unit(benchmark::kMicrosecond);

  std::vector<std::unique_ptr<asset_discovery::test::CaptureReplay>> replays;
  for (const char* name : kCaptures) {
    const std::filesystem::path path =
        asset_discovery::test::SharedCapturePath(fmt::format("bench/{}.pcap", name));
    if (!std::filesystem::exists(path)) {
      std::fprintf(stderr, "%s is absent: SlowestCaptureFrame/%s not run\n", path.c_str(), name);
      continue;
    }
    replays.push_back(std::make_unique<asset_discovery::test::CaptureReplay>(path));
    benchmark::RegisterBenchmark(fmt::format("MeanCaptureFrame/{}", name).c_str(),
                                 BM_MeanCaptureFrame, engine.get(), replays.back().get())
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(fmt::format("SlowestCaptureFrame/{}", name).c_str(),
                                 BM_SlowestCaptureFrame, engine.get(), replays.back().get())
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }

  for (const HostileCase& hostileCase : hostile) {
    benchmark::RegisterBenchmark(fmt::format("HostileFrame/{}", hostileCase.name).c_str(),
                                 BM_HostileFrame, &hostileCase)
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }
  for (const HostileCase& hostileCase : hostile) {
    benchmark::RegisterBenchmark(fmt::format("HostileFrameInRuleSet/{}", hostileCase.name).c_str(),
                                 BM_HostileFrameInRuleSet, hostileEngine.get(), &hostileCase)
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

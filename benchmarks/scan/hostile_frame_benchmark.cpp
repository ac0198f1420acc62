// What one frame can cost Scan: a normal frame and the slowest frame of each capture under the
// scan-benchmark rule set, against frames built to make attribute patterns backtrack, each under
// a factory of its own with the one rule it targets (the rest of a rule set adds what a normal
// frame costs). Boost.Regex gives up on some of these searches (Scan then answers 0x8000004B),
// after as much work as it allows; the others complete. Each iteration scans the one frame; the
// "code" counter is Scan's answer.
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

struct HostileCase {
  const char* name;
  std::string rule;  // the asset_rule map
  std::string payload;
};

std::string HostileRule(const std::string& prefilter, const std::string& pattern,
                        const std::string& postProcessor = "") {
  return fmt::format(
      "{{id: 1, confidence: 50, message: m, protocols: [tcp], host: {{key: src_ip}}, "
      "prefilter: {{pattern: '{}', flags: s}}, asset: {{type: software, key: AssetKey_Os, "
      "pattern: '{}'{}}}}}",
      prefilter, pattern, postProcessor.empty() ? "" : ", post_processor: " + postProcessor);
}

// A session-setup request whose UTF-16 text never ends in two zero bytes.
std::string SmbSessionSetup() {
  std::string payload("\x00\x00\x05\xa0\xffSMB\x73", 9);
  while (payload.size() + 2 <= kFullPayload) {
    payload.append("A\0", 2);
  }
  return payload;
}

std::vector<HostileCase> HostileCases() {
  const std::string commas = "name=(.*),(.*),(.*);";
  return {
      {"smb_session_setup_1514",
       HostileRule(R"(\xffSMB\x73)",
                   R"(.*?((?:[\x20-\x7e]\x00){2,})\x00\x00((?:[\x20-\x7e]\x00){2,})\x00\x00)",
                   "convert_utf16_ascii_to_utf8"),
       SmbSessionSetup()},
      {"commas_1514", HostileRule("name=", commas), "name=" + std::string(kFullPayload - 5, ',')},
      {"commas_11k", HostileRule("name=", commas), "name=" + std::string(11000, ',')},
      {"nested_repeat_68", HostileRule("aaaa", R"((\w+\s?)+;)"), std::string(68, 'a')},
      {"starred_repeat_48", HostileRule("aaaa", "([a-z]+)*="), std::string(48, 'a')},
  };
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
  const test::Bytes frame =
      test::Ethernet().Tcp().Psh().Ack().Ports(50000, 445).Payload(hostile->payload).Build();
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
  const std::unique_ptr<Engine> engine = CreateEngine();
  if (engine->factory == nullptr) {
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
    benchmark::RegisterBenchmark(fmt::format("SlowestCaptureFrame/{}", name).c_str(),
                                 BM_SlowestCaptureFrame, engine.get(), replays.back().get())
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }

  static const std::vector<HostileCase> hostile = HostileCases();
  for (const HostileCase& hostileCase : hostile) {
    benchmark::RegisterBenchmark(fmt::format("HostileFrame/{}", hostileCase.name).c_str(),
                                 BM_HostileFrame, &hostileCase)
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

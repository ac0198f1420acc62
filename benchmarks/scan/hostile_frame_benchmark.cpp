// What one frame can cost Scan: a normal frame, the mean and the slowest frame of each capture
// under the scan-benchmark rule set, against frames built to make attribute patterns backtrack,
// each under a factory of its own with the one rule it targets, and all of them under one factory
// that holds the whole scan-benchmark rule set with every hostile rule, as a host runs them. The
// frame's pattern budget (or Boost.Regex's own limit) stops the searches of a hostile frame, and
// Scan then answers 0x8000004B. Each iteration scans the one frame (a whole capture for the
// mean); the "code" counter is Scan's answer.
// FamilyFrame: frames a hostile peer shapes against the authored rule families of the rule set
// (authored_rules.cpp), 1,514-byte frames and, for the heaviest, 9,000-byte and 64 kB ones.
// SlowestRealFrame: the slowest frame of up to 1,514 bytes of every capture under
// ../shared/captures/, under the same rule set, so that one run gives both sides of "crafted
// frame / heaviest real frame". "steps" is what the frame's pattern searches took, "budget" what
// the engine grants the frame.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "reporting/pattern_budget.h"
#include "scan_callback.h"
#include "scan_engine.h"
#include "scanner/scanner.h"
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

// The TCP payload of a 9,000-byte jumbo frame, and one of about 64 kB (a segment as a host sees
// it before segmentation offload cuts it up).
constexpr std::size_t kNineKPayload = 9000 - 54;
constexpr std::size_t k64kPayload = 65000;

// The largest real frame the slowest-frame search looks at.
constexpr std::size_t kMaxRealFrame = 1514;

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
  const std::string possessive = "[a-z]([a-z]*+)!";
  const std::string atomic = "[a-z]((?>[a-z]*))!";
  const std::string lookahead = "[a-z](?=[a-z]*!)";
  const std::string lookbehind = "(?<=[a-z]{3})([a-z]+)!";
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
      // Possessive repeats, atomic groups and lookarounds do not backtrack inside, but the search
      // still tries every start: quadratic in the payload all the same.
      {"possessive_1514", HostileRule(7, "aaaa", possessive), std::string(kFullPayload, 'a')},
      {"possessive_9000", HostileRule(8, "aaaa", possessive), std::string(kNineKPayload, 'a')},
      {"possessive_64k", HostileRule(9, "aaaa", possessive), std::string(k64kPayload, 'a')},
      {"atomic_1514", HostileRule(10, "aaaa", atomic), std::string(kFullPayload, 'a')},
      {"atomic_9000", HostileRule(11, "aaaa", atomic), std::string(kNineKPayload, 'a')},
      {"atomic_64k", HostileRule(12, "aaaa", atomic), std::string(k64kPayload, 'a')},
      {"lookahead_1514", HostileRule(13, "aaaa", lookahead), std::string(kFullPayload, 'a')},
      {"lookahead_9000", HostileRule(14, "aaaa", lookahead), std::string(kNineKPayload, 'a')},
      {"lookahead_64k", HostileRule(15, "aaaa", lookahead), std::string(k64kPayload, 'a')},
      {"lookbehind_1514", HostileRule(16, "aaaa", lookbehind), std::string(kFullPayload, 'a')},
      {"lookbehind_64k", HostileRule(17, "aaaa", lookbehind), std::string(k64kPayload, 'a')},
  };
}

// `text` with its zero bytes: a string literal of binary protocol bytes.
template <std::size_t N>
std::string Raw(const char (&text)[N]) {
  return std::string(text, N - 1);
}

// `block` repeated until `payload` holds `size` bytes (the last copy cut short).
std::string FillTo(std::string payload, const std::string& block, std::size_t size) {
  while (payload.size() < size) {
    payload += block.substr(0, std::min(block.size(), size - payload.size()));
  }
  return payload;
}

// A zero byte and a 3-byte big-endian length before `message`: the session header of SMB.
std::string NetBios(const std::string& message) {
  const std::size_t length = message.size();
  std::string header(1, '\0');
  header += static_cast<char>((length >> 16) & 0xff);
  header += static_cast<char>((length >> 8) & 0xff);
  header += static_cast<char>(length & 0xff);
  return header + message;
}

// A TPKT header (RFC 1006) before `message`.
std::string Tpkt(const std::string& message) {
  const std::size_t length = std::min<std::size_t>(message.size() + 4, 0xffff);
  return Raw("\x03\x00") + static_cast<char>(length >> 8) + static_cast<char>(length & 0xff) +
         message;
}

// A frame aimed at one of the authored families, run under the scan-benchmark rule set.
struct FamilyCase {
  std::string name;
  test::Bytes frame;
};

test::Bytes TcpFrame(uint16_t source, uint16_t destination, const std::string& payload) {
  return test::Ethernet().Tcp().Psh().Ack().Ports(source, destination).Payload(payload).Build();
}

test::Bytes UdpFrame(uint16_t source, uint16_t destination, const std::string& payload) {
  return test::Ethernet().Udp().Ports(source, destination).Payload(payload).Build();
}

// SMB1 Session Setup AndX request whose native OS never ends: a UTF-16LE run to the end.
std::string Smb1SessionSetupRequest(std::size_t size) {
  std::string smb = Raw("\xffSMB\x73\x00\x00\x00\x00\x18\x07\xc8") + std::string(20, '\0') +
                    Raw("\x0c\xff\x00\x00\x00\x04\x11\x0a\x00") + std::string(16, '\0') +
                    Raw("W\0i\0n\0d\0o\0w\0s\0 \0");
  return NetBios(FillTo(std::move(smb), Raw("A\0"), size - 4));
}

// NTLMSSP AUTHENTICATE in an SMB2 session setup request, its names one upper-case run to the end.
std::string NtlmAuthenticateInSmb2(std::size_t size) {
  std::string smb = Raw("\xfeSMB\x40\x00") + std::string(6, '\0') + Raw("\x01\x00") +
                    std::string(50, '\0') + Raw("\x19\x00") + std::string(22, '\0') +
                    Raw("NTLMSSP\0\x03\0\0\0") + std::string(52, '\0');
  return NetBios(FillTo(std::move(smb), Raw("A\0"), size - 4));
}

// NTLMSSP CHALLENGE in an SMB2 session setup response whose target name never ends.
std::string NtlmChallengeInSmb2(std::size_t size) {
  std::string smb = Raw("\xfeSMB\x40\x00") + std::string(6, '\0') + Raw("\x01\x00") +
                    std::string(50, '\0') + Raw("\x09\x00") + std::string(6, '\0') +
                    Raw("NTLMSSP\0\x02\0\0\0") + std::string(36, '\0');
  return NetBios(FillTo(std::move(smb), Raw("A\0"), size - 4));
}

// MMS identify responses over and over, each cut off before its revision.
std::string MmsIdentify(std::size_t size) {
  const std::string block =
      Raw("\x02\xf0\x80\x01\x00\x01\x00\x61\xa1\x02\x02\x01\x01\xa2\x02\x80\x7f") + "AAAAAAAA" +
      Raw("\x81\x7f") + "BBBBBBBB";
  return Tpkt(FillTo("", block, size - 4));
}

// MMS information reports, each with a report id and a name that never reaches "/LLN0".
std::string MmsReport(std::size_t size) {
  const std::string block =
      Raw("\x02\xf0\x80\x01\x00\x01\x00\x61\xa3\x80\x03RPT\x8a\x20") + "AAAAAAAAAAAAAAAA";
  return Tpkt(FillTo("", block, size - 4));
}

// S7 SZL 0x0011 responses over and over, each order number without its end.
std::string S7Szl(std::size_t size) {
  const std::string block =
      Raw("\x32\x07\x00\x00\x00\x01\x00\x0c\x00\x10\x00\x01\x12\x08\x12\x84\x01\x00\x00\x00"
          "\x00\x00\xff\x09\x00\x78\x00\x11\x00\x00\x00\x1c\x00\x04\x00\x01") +
      "6ES7 315AAAAAAAAAAAAAAAA";
  return Tpkt(Raw("\x02\xf0\x80") + FillTo("", block, size - 7));
}

// A List Identity response, then line feeds each followed by the start of another one: Boost's
// ^ matches after every line feed, so each is a start for the anchored identity patterns.
std::string EnipIdentity(std::size_t size) {
  const std::string start = Raw("\x63\x00\x33\x00") + std::string(20, '\0') +
                            Raw("\x01\x00\x0c\x00\x2d\x00\x01\x00\x00\x02") + "1756-L61";
  return FillTo(start, Raw("\n\x63\x00"), size);
}

// An HTTP response with an empty line and an unclosed title over and over.
std::string HttpTitle(std::size_t size) {
  return FillTo("HTTP/1.1 200 OK\r\nServer: x", "\r\n\r\n<title>", size);
}

// A request whose User-Agent comment is a long list of fields naming no known system.
std::string HttpUserAgent(std::size_t size) {
  return FillTo("GET / HTTP/1.1\r\nHost: a\r\nUser-Agent: Mozilla/5.0 (", "a; ", size);
}

// A DHCP request whose options are one parameter request list after another.
std::string DhcpOptions(std::size_t size) {
  const std::string bootp =
      Raw("\x01\x01\x06\x00") + std::string(232, '\0') + Raw("\x63\x82\x53\x63");
  return FillTo(bootp, Raw("\x37\x05"), size);
}

// A DCP Identify response of Siemens whose name of station runs to the end of the frame.
std::string DcpIdentify(std::size_t size) {
  const std::string dcp =
      Raw("\xfe\xff\x05\x01\x01\x00\x00\x01\x00\x00\x05\xc0"
          "\x02\x03\x00\x06\x00\x00\x00\x2a\x01\x01\x02\x02\x05\xb0\x00\x00");
  return FillTo(dcp, "a", size - 1) + Raw("\x7f");
}

// An FTP banner of near misses of the product names.
std::string FtpBanner(std::size_t size) {
  return FillTo("220 ", "Microsoft FTP Servic ProFTP vsFTP FileZilla Serve ", size - 2) + "\r\n";
}

test::Bytes HostileFrame(const HostileCase& hostile);

std::vector<FamilyCase> FamilyCases() {
  const std::size_t udpPayload = kFullPayload + 12;  // a 1,514-byte UDP frame
  const std::size_t ethPayload = kFullPayload + 40;  // a 1,514-byte Ethernet II frame
  return {
      {"smb_session_setup_1514", HostileFrame({"", "", SmbSessionSetup(kFullPayload)})},
      {"smb_session_setup_2254", HostileFrame({"", "", SmbSessionSetup(kJumboPayload)})},
      {"smb1_native_os_1514", TcpFrame(50000, 445, Smb1SessionSetupRequest(kFullPayload))},
      {"smb1_native_os_9000", TcpFrame(50000, 445, Smb1SessionSetupRequest(kNineKPayload))},
      {"smb1_native_os_64k", TcpFrame(50000, 445, Smb1SessionSetupRequest(k64kPayload))},
      {"ntlm_authenticate_1514", TcpFrame(50000, 445, NtlmAuthenticateInSmb2(kFullPayload))},
      {"ntlm_authenticate_9000", TcpFrame(50000, 445, NtlmAuthenticateInSmb2(kNineKPayload))},
      {"ntlm_authenticate_64k", TcpFrame(50000, 445, NtlmAuthenticateInSmb2(k64kPayload))},
      {"ntlm_challenge_1514", TcpFrame(445, 50000, NtlmChallengeInSmb2(kFullPayload))},
      {"mms_identify_1514", TcpFrame(102, 50000, MmsIdentify(kFullPayload))},
      {"mms_report_1514", TcpFrame(102, 50000, MmsReport(kFullPayload))},
      {"mms_report_9000", TcpFrame(102, 50000, MmsReport(kNineKPayload))},
      {"mms_report_64k", TcpFrame(102, 50000, MmsReport(k64kPayload))},
      {"s7_szl_1514", TcpFrame(102, 50000, S7Szl(kFullPayload))},
      {"enip_identity_1514", UdpFrame(44818, 50000, EnipIdentity(udpPayload))},
      {"enip_identity_64k", TcpFrame(44818, 50000, EnipIdentity(k64kPayload))},
      {"dcp_identify_1514",
       test::Ethernet().EtherType(0x8892).Payload(DcpIdentify(ethPayload)).Build()},
      {"http_title_1514", TcpFrame(80, 50000, HttpTitle(kFullPayload))},
      {"http_title_9000", TcpFrame(80, 50000, HttpTitle(kNineKPayload))},
      {"http_title_64k", TcpFrame(80, 50000, HttpTitle(k64kPayload))},
      {"http_user_agent_1514", TcpFrame(50000, 80, HttpUserAgent(kFullPayload))},
      {"dhcp_options_1514", UdpFrame(68, 67, DhcpOptions(udpPayload))},
      {"ftp_banner_1514", TcpFrame(21, 50000, FtpBanner(kFullPayload))},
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
  const PatternBudget& budget =
      dynamic_cast<const AssetDiscoveryScanner&>(scanner).FramePatternBudget();
  state.counters["code"] = static_cast<double>(static_cast<uint32_t>(result.code));
  state.counters["frame_B"] = static_cast<double>(packet.frameLength);
  state.counters["steps"] = static_cast<double>(budget.Used());
  state.counters["budget"] = static_cast<double>(budget.Granted());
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

// A frame aimed at an authored family, under the scan-benchmark rule set.
void BM_FamilyFrame(benchmark::State& state, const Engine* engine, const FamilyCase* family) {
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  const api8::Packet packet = test::HostPacket(family->frame);
  ScanOneFrame(state, *scanner, packet);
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

// The slowest real frame of up to kMaxRealFrame bytes of one capture, found when the benchmark
// runs (the capture is read then, and dropped again); frame_no counts all its frames.
void BM_SlowestRealFrame(benchmark::State& state, const Engine* engine,
                         const std::filesystem::path* path) {
  std::vector<test::CapturedFrame> frames;
  std::vector<std::size_t> numbers;
  try {
    std::size_t number = 0;
    for (test::CapturedFrame& frame : test::ReadCapture(*path)) {
      ++number;
      if (frame.bytes.size() <= kMaxRealFrame) {
        frames.push_back(std::move(frame));
        numbers.push_back(number);
      }
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  if (frames.empty()) {
    state.SkipWithError("no frame of up to 1,514 bytes");
    return;
  }
  const test::CaptureReplay replay(std::move(frames));
  CountingCallback callback;
  const std::unique_ptr<api8::IScanner> scanner = engine->factory->CreateScanner(&callback);
  const std::size_t slowest = SlowestFrame(*scanner, replay);
  state.counters["frame_no"] = static_cast<double>(numbers[slowest]);
  ScanOneFrame(state, *scanner, replay.Packets()[slowest]);
}

// Every capture of the shared collection; none when it is absent.
std::vector<std::filesystem::path> SharedCaptures() {
  std::vector<std::filesystem::path> paths;
  const std::filesystem::path folder = test::SharedCapturePath("");
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) {
    return paths;
  }
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && (name.ends_with(".pcap") || name.ends_with(".pcapng"))) {
      paths.push_back(entry.path());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace
}  // namespace asset_discovery::bench

int main(int argc, char** argv) {
  using namespace asset_discovery::bench;
  benchmark::Initialize(&argc, argv);
  static const std::vector<HostileCase> hostile = HostileCases();
  static const std::vector<FamilyCase> families = FamilyCases();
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
  for (const FamilyCase& family : families) {
    benchmark::RegisterBenchmark(fmt::format("FamilyFrame/{}", family.name).c_str(), BM_FamilyFrame,
                                 engine.get(), &family)
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }
  const std::filesystem::path shared = asset_discovery::test::SharedCapturePath("");
  static const std::vector<std::filesystem::path> captures = SharedCaptures();
  if (captures.empty()) {
    std::fprintf(stderr, "%s is absent: SlowestRealFrame not run\n", shared.c_str());
  }
  for (const std::filesystem::path& capture : captures) {
    benchmark::RegisterBenchmark(
        fmt::format("SlowestRealFrame/{}", capture.lexically_relative(shared).string()).c_str(),
        BM_SlowestRealFrame, engine.get(), &capture)
        ->MinTime(kMinSeconds)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

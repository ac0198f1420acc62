#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <latch>
#include <memory>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"
#include "shared/pdk_context/asset_discovery_entry_points.h"
#include "support/counting_profiler.h"
#include "support/frame_builder.h"
#include "support/pcap_replay.h"
#include "support/recording_callback.h"
#include "support/recording_tracer.h"
#include "support/test_data.h"
#include "support/zip_builder.h"

// A factory with rules of every kind, built through the plug-in's entry point, the frames that
// fire each of its rules, and scanning them from one or many threads into comparable logs.
namespace asset_discovery::test {

// Beside the data rules: a pattern rule for each frame class, groups with param_loc and
// post-processors, port-only and condition rules, a protocol rule, fingerprints with options and
// with ports, and a vendor with descriptions.
inline constexpr const char* kLoadRules = R"(asset_rule:
  id: 5001
  confidence: 75
  message: Firmware announcement
  protocols: [udp]
  host:
    type: HostType_Ied
    key: src_ip
    role: client
    router: 0
  prefilter:
    pattern: 'fw=\d'
  asset:
    type: software
    key: AssetKey_SoftwareVersion
    param_loc: 'Firmware {0}.{1}'
    pattern: 'fw=(\d+)\.(\d+)'
  asset:
    type: hardware
    key: AssetKey_HostName
    pattern: 'name=([\w-]+)'
    post_processor: convert_to_hex
    send_to_server: no
    add_to_device: no
    user_visible: no
    sensitive_data: yes

asset_rule:
  id: 5002
  confidence: 65
  message: GOOSE publisher
  protocols: [goose]
  host:
    type: HostType_Ied
    key: src_mac
  prefilter:
    pattern: 'IED'
  asset:
    type: hardware
    key: AssetKey_Model
    pattern: '(IED\w*)'
    post_processor: delete_no_printable

asset_rule:
  id: 5003
  confidence: 55
  message: LLDP system name
  protocols: [lldp]
  host:
    type: HostType_Switch
    key: src_mac
  prefilter:
    pattern: 'sysname='
  asset:
    type: hardware
    key: AssetKey_HostName
    pattern: 'sysname=([^ ]+)'
    post_processor: convert_to_printable

asset_rule:
  id: 5004
  confidence: 58
  message: CDP software version
  protocols: [cdp]
  host:
    type: HostType_Router
    key: src_mac
    router: 1
  prefilter:
    pattern: 'Version '
  asset:
    type: software
    key: AssetKey_SoftwareVersion
    pattern: 'Version ([^ ,]+)'

asset_rule:
  id: 5005
  confidence: 45
  message: LLC station
  protocols: [llc]
  llcheader: 0x424203
  host:
    key: src_mac
  prefilter:
    pattern: 'station'
  asset:
    type: hardware
    key: AssetKey_Model
    description: LLC station

asset_rule:
  id: 5006
  confidence: 52
  message: Discovery name
  protocols: [eth]
  ethertype: 0x8892
  host:
    type: HostType_Plc
    key: src_mac
  prefilter:
    pattern: 'station-'
  asset:
    type: hardware
    key: AssetKey_HostName
    pattern: 'station-(\w+)'

asset_rule:
  id: 5007
  confidence: 35
  message: Echo text
  protocols: [ipv4]
  iptype: 1
  host:
    key: src_ip
  prefilter:
    pattern: 'ping'
  asset:
    type: software
    key: AssetKey_Os
    description: Echo responder

asset_rule:
  id: 5008
  confidence: 30
  message: Vendor service port
  protocols: [tcp]
  ports:
    src: [[20000]]
  host:
    type: HostType_Gateway
    key: src_ip
    role: server
  asset:
    type: software
    key: AssetKey_SoftwareModel
    description: Gateway service

asset_rule:
  id: 5009
  confidence: 62
  message: Wide user name
  protocols: [tcp]
  host:
    key: src_ip
    role: client
  prefilter:
    pattern: 'USR='
  asset:
    type: software
    key: AssetKey_DomainAndUserName
    pattern: 'USR=((?:[A-Z]\x00)+)'
    post_processor: convert_utf16_ascii_to_utf8

asset_rule:
  id: 5010
  confidence: 66
  message: GOOSE control block
  protocols: [goose]
  host:
    type: HostType_Ied
    key: src_mac
    role: server
  prefilter:
    pattern: '/LLN0\$GO\$'
  asset:
    type: hardware
    key: AssetKey_Model
    param_loc: 'Device {0}, block {1}'
    pattern: '(\w+)/LLN0\$GO\$(\w+)'

asset_rule:
  id: 5011
  confidence: 33
  message: Building automation port
  protocols: [udp]
  ports:
    src: [[47808]]
    dst: [[47808]]
  host:
    type: HostType_Other
    key: src_ip
  asset:
    type: software
    key: AssetKey_SoftwareModel
    description: Building automation

asset_rule:
  id: 5012
  confidence: 25
  message: Spanning tree bridge
  protocols: [llc]
  llcheader: 0x424203
  host:
    type: HostType_Switch
    key: src_mac
  prefilter:
    pattern: '^\x00\x00'
    flags: s
  asset:
    type: hardware
    key: AssetKey_Model
    description: Bridge

protocol_rule:
  id: 6001
  confidence: 85
  message: HTTP requests
  protocols: [tcp]
  ports:
    dst: [[80]]
  host:
    key: dst_ip
    role: server
  asset:
    type: software
    key: ProtocolStack_Key
    description: http
  prefilter:
    pattern: '^(GET|POST|HEAD) '

fingerprint_rule:
  id: 7001
  confidence: 72
  message: Stack with a full option set
  host:
    key: src_ip
  asset:
    type: software
    key: AssetKey_Os
    description: Option-rich stack
  ip_flags: [df]
  ttl: [[120, 128]]
  tcp_flags: [syn]
  tcp_win_size: [[mss*44], [65535]]
  tcp_options: [mss=1460, nop, nop, sok]

fingerprint_rule:
  id: 7003
  confidence: 71
  message: Answer of a stack with options
  host:
    key: src_ip
    role: server
  asset:
    type: software
    key: AssetKey_Os
    description: Option-rich stack answer
  ip_flags: [df]
  ttl: [[128]]
  tcp_flags: [syn, ack]
  tcp_win_size: [[65535], [1000, 2000]]
  tcp_options: [mss, nop, nop, sok]

fingerprint_rule:
  id: 7002
  confidence: 68
  message: Controller stack
  ports:
    dst: [[102]]
  host:
    key: src_ip
    role: client
  asset:
    type: software
    key: AssetKey_Os
    description: Controller firmware
  ttl: [[255]]
  tcp_flags: [psh, ack]
  tcp_win_size: [[4096]]

vendor_rule:
  id: 8001
  confidence: 95
  message: Field devices
  host:
    vendor: Fieldline Systems
    type: HostType_Ied
  asset:
    type: hardware
    key: AssetKey_Model
    description: Field I/O
  vendor_mac_list:
    - 00:04:75
    - 00:0E:8C
    - 00:1B:1B
    - 00:50:C2
)";

// Every rule of kLoadRules and of the data rule files.
inline const std::vector<uint32_t> kAllRuleIds{1001, 1002, 1003, 2001, 2002, 3001, 3002, 4001, 4002,
                                               5001, 5002, 5003, 5004, 5005, 5006, 5007, 5008, 5009,
                                               5010, 5011, 5012, 6001, 7001, 7002, 7003, 8001};

// The data rule files under rules/, kLoadRules under rules2/, the features at the root.
inline std::string LoadRulesArchive() {
  std::vector<ZipEntry> entries;
  for (const char* name :
       {"asset_rules.yaml", "protocol_rules.yaml", "fingerprint_rules.yaml", "vendor_rules.yaml"}) {
    entries.push_back({std::string("rules/") + name, ReadDataFile(std::string("rules/") + name)});
  }
  entries.push_back({"rules2/load_rules.yaml", kLoadRules});
  entries.push_back(
      {"protocol_stack_features_v3.yaml", ReadDataFile("rules/protocol_stack_features_v3.yaml")});
  return BuildZip(entries);
}

// Every report traced and every rule hit counted.
inline constexpr const char* kVerboseProfilingSettings =
    "verboseOutput: true\nenableProfiling: true\n";

// The four texts of factory creation.
struct LoadTexts {
  std::string protocolStackTable = ReadDataFile("rules/protocol_stack_table.yaml");
  std::string productAttributes = ReadDataFile("rules/product_attributes.yaml");
  std::string rulesArchive = LoadRulesArchive();
  std::string settings = kVerboseProfilingSettings;
};

// An API-8 factory made by the exported entry point and given back through it.
class PluginFactory {
 public:
  PluginFactory(const LoadTexts& texts, component_framework::ITracer* tracer,
                component_framework::IProfiler* profiler)
      : handle_(CreateAssetDiscoveryFactoryImpl3(
            "8", tracer, profiler, texts.protocolStackTable, texts.productAttributes,
            texts.rulesArchive, texts.settings, industrial_pdk::api8::ProductArea::kPlexa)) {}
  ~PluginFactory() { DeleteAssetDiscoveryFactoryImpl(handle_); }
  PluginFactory(const PluginFactory&) = delete;
  PluginFactory& operator=(const PluginFactory&) = delete;

  // Null when creation failed.
  api8::IFactory* get() const { return static_cast<api8::IFactory*>(handle_); }

 private:
  void* handle_;
};

inline Bytes TcpPayloadTo(uint16_t port, const Bytes& payload) {
  return Ethernet().Tcp().Psh().Ack().Ports(49152, port).Payload(payload).Build();
}

inline Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// One frame or more for every rule of the load factory, of every frame class, behind tags and
// labels, and frames no rule matches or whose headers are broken.
inline std::vector<Bytes> EveryClassFrames() {
  const Bytes modbusIdentification =
      BytesOf("VendorName=Acme ProductCode=PX340 Revision=2.70 ProductCode=PX580");
  const Bytes wideUser = [] {
    Bytes bytes = BytesOf("USR=");
    for (const char letter : std::string_view("ADMIN")) {
      bytes.push_back(static_cast<uint8_t>(letter));
      bytes.push_back(0);
    }
    return bytes;
  }();
  return {
      // vendor 4001 and the banner of 1002
      Ethernet()
          .Source("00:1a:2b:00:00:01")
          .Tcp()
          .Psh()
          .Ack()
          .Ports(80, 49152)
          .Payload("HTTP/1.1 200 OK\r\nServer: httpd-lite/2.4\r\n\r\n")
          .Build(),
      // the longer prefix of vendor 4002, and protocol rule 6001
      Ethernet()
          .Source("00:1a:2c:d0:00:02")
          .Tcp()
          .Psh()
          .Ack()
          .Payload("GET /index.html HTTP/1.1\r\nHost: plc\r\n\r\n")
          .Build(),
      TcpPayloadTo(502, modbusIdentification),
      Ethernet().Vlan(7).Tcp().Psh().Ack().Ports(49152, 502).Payload(modbusIdentification).Build(),
      Ethernet().Mpls(16).Tcp().Psh().Ack().Ports(49152, 502).Payload(modbusIdentification).Build(),
      TcpPayloadTo(502,
                   Bytes{0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}),
      // protocol rule 2002 and fingerprint 7002
      Ethernet()
          .Tcp()
          .Psh()
          .Ack()
          .Ttl(255)
          .Window(4096)
          .Ports(49153, 102)
          .Payload(Bytes{0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00})
          .Build(),
      Ethernet().Udp().Ports(50000, 161).Payload("public").Build(),
      Ethernet().Tcp().Syn().Ttl(64).Window(29200).Build(),
      Ethernet().Tcp().Syn().Ack().DontFragment().Ttl(128).Window(8192).Ports(80, 49152).Build(),
      Ethernet()
          .Tcp()
          .Syn()
          .DontFragment()
          .Ttl(128)
          .Window(64240)
          .TcpOptions(TcpOptionList().Mss(1460).Nop().Nop().SackPermitted())
          .Build(),
      Ethernet()
          .Tcp()
          .Syn()
          .Ack()
          .DontFragment()
          .Ttl(128)
          .Window(65535)
          .Ports(102, 49153)
          .TcpOptions(TcpOptionList().Mss(1460).Nop().Nop().SackPermitted())
          .Build(),
      Ethernet().Udp().Ports(5000, 5000).Payload("fw=4.2 name=io-7; fw=10.33").Build(),
      Ethernet().Goose().Payload("GOOSE IEDalpha\x01IEDbeta").Build(),
      Ethernet()
          .Goose()
          .Payload("\x61\x1a"
                   "Bay1LD0/LLN0$GO$gcb_A\x81\x02")
          .Build(),
      Ethernet().Lldp().Payload("sysname=switch-3\x7f port 1").Build(),
      Ethernet().Cdp().Payload("Version 15.2(4)E, RELEASE").Build(),
      Ethernet().QinQ(1, 2).Cdp().Payload("Version 12.1").Build(),
      Ethernet().Llc(0x42, 0x42).Payload("probe station").Build(),
      Ethernet().Vlan(3).Llc(0x42, 0x42).Payload("station two").Build(),
      Ethernet().Llc(0x42, 0x42).Payload(Bytes{0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00}).Build(),
      Ethernet().EtherType(0x8892).Payload("fe fe station-alpha").Build(),
      Ethernet().Ipv4().IpProtocol(1).Payload("ping seq 1").Build(),
      Ethernet().Tcp().Ack().Ports(20000, 443).Build(),
      Ethernet().Udp().Ports(47808, 47808).Payload(Bytes{0x81, 0x0B, 0x00, 0x0C}).Build(),
      TcpPayloadTo(445, wideUser),
      // vendor 8001, whose description is sent after a second header
      Ethernet().Source("00:0e:8c:12:34:56").Udp().Ports(6000, 6001).Payload("x").Build(),
      Ethernet().Source("00:1b:1b:00:00:09").Goose().Payload("IEDgamma").Build(),
      // nothing matches
      Ethernet().EtherType(0x86DD).Payload("no rule for this").Build(),
      Ethernet().Tcp().Psh().Ack().Payload("nothing to see").Build(),
      // an 802.3 frame cut right behind its length field
      Ethernet().EtherType(0x0002).Build(),
  };
}

// `rounds` copies of EveryClassFrames, 10 ms apart, as a capture a host replays.
inline CaptureReplay EveryClassReplay(int rounds) {
  const std::vector<Bytes> frames = EveryClassFrames();
  std::vector<CapturedFrame> captured;
  uint64_t timestampUs = 1704067200000000;
  for (int round = 0; round < rounds; ++round) {
    for (const Bytes& frame : frames) {
      captured.push_back({timestampUs, frame});
      timestampUs += 10000;
    }
  }
  return CaptureReplay(std::move(captured));
}

// The first `count` frames of a capture (all of a shorter one).
inline CaptureReplay FirstFramesOf(const std::filesystem::path& path, size_t count) {
  host::CaptureFile capture(path);
  std::vector<CapturedFrame> frames;
  while (frames.size() < count) {
    const std::optional<host::FrameView> frame = capture.Next();
    if (!frame) {
      break;
    }
    frames.push_back({frame->timestampUs, {frame->bytes.begin(), frame->bytes.end()}});
  }
  return CaptureReplay(std::move(frames));
}

// What a host sees of one frame: the codes of Scan and GetLastRuleId, the last rule id, and the
// callback calls in order.
struct FrameResult {
  int32_t scanCode = 0;
  int32_t lastRuleCode = 0;
  uint64_t lastRuleId = 0;
  std::vector<CallbackCall> calls;
  bool operator==(const FrameResult&) const = default;
};

// What one scanner saw of a replay; `error` names what went wrong before the end.
struct ScanLog {
  std::string error;
  std::vector<FrameResult> frames;
};

// Creates a scanner of `factory` and scans `packets` with it, frame by frame.
inline ScanLog ScanFrames(api8::IFactory& factory, std::span<const api8::Packet> packets) {
  ScanLog log;
  try {
    RecordingCallback callback;
    std::unique_ptr<api8::IScanner> scanner = factory.CreateScanner(&callback);
    if (scanner == nullptr) {
      log.error = "no scanner";
      return log;
    }
    log.frames.reserve(packets.size());
    for (const api8::Packet& packet : packets) {
      FrameResult result;
      result.scanCode = scanner->Scan(packet).code;
      result.lastRuleCode = scanner->GetLastRuleId(&result.lastRuleId).code;
      result.calls = callback.Calls();
      callback.Clear();
      log.frames.push_back(std::move(result));
    }
  } catch (const std::exception& error) {
    log.error = std::string("exception: ") + error.what();
  }
  return log;
}

// ScanFrames of `threads` scanners of `factory`, one per thread, started together.
inline std::vector<ScanLog> ScanOnThreads(api8::IFactory& factory,
                                          std::span<const api8::Packet> packets, int threads) {
  std::vector<ScanLog> logs(static_cast<size_t>(threads));
  std::latch start(threads);
  {
    std::vector<std::jthread> workers;
    for (ScanLog& log : logs) {
      workers.emplace_back([&factory, packets, &start, slot = &log] {
        start.arrive_and_wait();
        *slot = ScanFrames(factory, packets);
      });
    }
  }
  return logs;
}

// Equal logs, or the first frame where they differ.
inline ::testing::AssertionResult SameLog(const ScanLog& expected, const ScanLog& actual) {
  if (actual.error != expected.error) {
    return ::testing::AssertionFailure()
           << "error \"" << actual.error << "\", expected \"" << expected.error << "\"";
  }
  if (actual.frames.size() != expected.frames.size()) {
    return ::testing::AssertionFailure()
           << actual.frames.size() << " frames, expected " << expected.frames.size();
  }
  for (size_t i = 0; i < expected.frames.size(); ++i) {
    const FrameResult& want = expected.frames[i];
    const FrameResult& got = actual.frames[i];
    if (got != want) {
      return ::testing::AssertionFailure()
             << "frame " << i << ": scan code " << got.scanCode << ", last rule " << got.lastRuleId
             << " (code " << got.lastRuleCode << "), calls " << ::testing::PrintToString(got.calls)
             << "; expected scan code " << want.scanCode << ", last rule " << want.lastRuleId
             << " (code " << want.lastRuleCode << "), calls "
             << ::testing::PrintToString(want.calls);
    }
  }
  return ::testing::AssertionSuccess();
}

// The calls of every frame of `log`, one after the other.
inline size_t CallCount(const ScanLog& log) {
  size_t count = 0;
  for (const FrameResult& frame : log.frames) {
    count += frame.calls.size();
  }
  return count;
}

// `text` with every measured time ("Elapsed 6ms") as "Elapsed ?ms".
inline std::string WithoutElapsedTimes(std::string text) {
  constexpr std::string_view kElapsed = "Elapsed ";
  for (size_t at = text.find(kElapsed); at != std::string::npos; at = text.find(kElapsed, at + 1)) {
    const size_t digits = at + kElapsed.size();
    size_t end = digits;
    while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) {
      ++end;
    }
    text.replace(digits, end - digits, "?");
  }
  return text;
}

// The tracer's lines as "level: text" without measured times, sorted, so that runs whose lines
// interleave can be compared.
inline std::vector<std::string> SortedLines(const RecordingTracer& tracer) {
  std::vector<std::string> lines;
  for (const RecordingTracer::Line& line : tracer.Lines()) {
    lines.push_back(std::to_string(line.level) + ": " + WithoutElapsedTimes(line.text));
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Each of the sorted `lines` `times` over, still sorted.
inline std::vector<std::string> Repeated(const std::vector<std::string>& lines, int times) {
  std::vector<std::string> repeated;
  for (const std::string& line : lines) {
    repeated.insert(repeated.end(), static_cast<size_t>(times), line);
  }
  return repeated;
}

inline std::string CountCounterName(uint32_t ruleId) {
  return "AD_Count_Rule_" + std::to_string(ruleId);
}

}  // namespace asset_discovery::test

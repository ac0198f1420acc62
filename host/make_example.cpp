// Writes an example for the host program into a folder: a rules archive built from the rule files
// of the test data, the protocol stack table and product attributes beside it, and a capture
// whose frames fire the example rules.
//   make_example <output folder> [<folder of the rule files>]
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/frame_builder.h"
#include "support/pcap_writer.h"
#include "support/zip_builder.h"

namespace {

using asset_discovery::test::Bytes;
using asset_discovery::test::CapturedFrame;
using asset_discovery::test::Ethernet;
using asset_discovery::test::ReadFileBytes;
using asset_discovery::test::WriteFileBytes;
using asset_discovery::test::ZipEntry;

constexpr uint64_t kStartUs = 1'704'067'200'000'000;  // 2024-01-01T00:00:00Z
constexpr uint64_t kFrameGapUs = 10'000;

// The rule files under rules/, the protocol stack features at the root.
std::string RulesArchive(const std::filesystem::path& rulesDir) {
  std::vector<ZipEntry> entries;
  for (const char* name :
       {"asset_rules.yaml", "protocol_rules.yaml", "fingerprint_rules.yaml", "vendor_rules.yaml"}) {
    entries.push_back({std::string("rules/") + name, ReadFileBytes(rulesDir / name)});
  }
  entries.push_back({"protocol_stack_features_v3.yaml",
                     ReadFileBytes(rulesDir / "protocol_stack_features_v3.yaml")});
  return asset_discovery::test::BuildZip(entries);
}

Bytes Text(std::string_view text) {
  return {text.begin(), text.end()};
}

// One frame for each example rule, and one that fires none.
std::vector<Bytes> ExampleFrames() {
  const Bytes modbusReadRegisters{0x00, 0x01, 0x00, 0x00, 0x00, 0x06,
                                  0x01, 0x03, 0x00, 0x00, 0x00, 0x0A};
  const Bytes snmpGet{0x30, 0x26, 0x02, 0x01, 0x01, 0x04, 0x06, 'p', 'u', 'b', 'l', 'i', 'c'};
  const Bytes cotpConnect{0x03, 0x00, 0x00, 0x16, 0x11, 0xE0, 0x00, 0x00, 0x00, 0x01, 0x00,
                          0xC1, 0x02, 0x01, 0x00, 0xC2, 0x02, 0x01, 0x02, 0xC0, 0x01, 0x0A};
  const Bytes dnsQuery{0x12, 0x34, 0x01, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
                       0x00, 3,    'w',  'w',  'w',  0x00, 0x00, 0x01, 0x00, 0x01};
  return {
      // Vendor rules: a PLC's interface, then the longer of two prefixes that both match.
      Ethernet().Source("00:1a:2b:00:00:10").Lldp().Payload(Text("lldp")).PadTo().Build(),
      Ethernet().Source("00:1a:2c:d0:00:20").Lldp().Payload(Text("lldp")).PadTo().Build(),
      // Fingerprint rules, which name neither TCP options nor, for the SYN, IP flags: a Linux
      // SYN, a Windows SYN+ACK.
      Ethernet()
          .SourceIp("192.0.2.10")
          .DestinationIp("192.0.2.40")
          .Ttl(64)
          .Tcp()
          .Ports(40000, 80)
          .Syn()
          .Window(29200)
          .Build(),
      Ethernet()
          .SourceIp("192.0.2.20")
          .DestinationIp("192.0.2.10")
          .Ttl(128)
          .DontFragment()
          .Tcp()
          .Ports(445, 40001)
          .Syn()
          .Ack()
          .Window(8192)
          .Build(),
      // Protocol rules: a Modbus/TCP request, an S7 connection request behind a VLAN tag.
      Ethernet()
          .SourceIp("192.0.2.10")
          .DestinationIp("192.0.2.30")
          .Tcp()
          .Ports(40002, 502)
          .Psh()
          .Ack()
          .Payload(modbusReadRegisters)
          .Build(),
      Ethernet()
          .Vlan(10)
          .SourceIp("192.0.2.10")
          .DestinationIp("192.0.2.60")
          .Tcp()
          .Ports(40003, 102)
          .Psh()
          .Ack()
          .Payload(cotpConnect)
          .Build(),
      // Asset rules: a device's identification, a web server banner, an SNMP agent's port.
      Ethernet()
          .SourceIp("192.0.2.10")
          .DestinationIp("192.0.2.30")
          .Tcp()
          .Ports(40002, 502)
          .Psh()
          .Ack()
          .Payload("VendorName=Acme ProductCode=M340 Revision=2.70")
          .Build(),
      Ethernet()
          .SourceIp("192.0.2.40")
          .DestinationIp("192.0.2.10")
          .Tcp()
          .Ports(80, 40000)
          .Psh()
          .Ack()
          .Payload("HTTP/1.1 200 OK\r\nServer: Acme-WebHMI/2.1\r\nContent-Length: 0\r\n\r\n")
          .Build(),
      Ethernet()
          .SourceIp("192.0.2.10")
          .DestinationIp("192.0.2.50")
          .Udp()
          .Ports(40004, 161)
          .Payload(snmpGet)
          .Build(),
      // No rule: a DNS query.
      Ethernet()
          .SourceIp("192.0.2.10")
          .DestinationIp("192.0.2.53")
          .Udp()
          .Ports(40005, 53)
          .Payload(dnsQuery)
          .Build(),
  };
}

std::vector<CapturedFrame> Timed(const std::vector<Bytes>& frames) {
  std::vector<CapturedFrame> timed;
  for (size_t i = 0; i < frames.size(); ++i) {
    timed.push_back({kStartUs + i * kFrameGapUs, frames[i]});
  }
  return timed;
}

void WriteExample(const std::filesystem::path& output, const std::filesystem::path& rulesDir) {
  std::filesystem::create_directories(output);
  WriteFileBytes(output / "rules.zip", RulesArchive(rulesDir));
  for (const char* name : {"protocol_stack_table.yaml", "product_attributes.yaml"}) {
    WriteFileBytes(output / name, ReadFileBytes(rulesDir / name));
  }
  asset_discovery::test::WritePcap(output / "sample.pcap", Timed(ExampleFrames()));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: make_example <output folder> [<folder of the rule files>]\n");
    return 2;
  }
  try {
    WriteExample(argv[1], argc == 3 ? argv[2] : AD_EXAMPLE_RULES_DIR);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "make_example: %s\n", error.what());
    return 1;
  }
}

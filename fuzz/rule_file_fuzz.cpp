// Feeds arbitrary bytes to factory creation as the one rule file of a rules archive. Creation
// must trace and skip whatever it cannot read, never crash or read outside its buffers. A factory
// that compiles is given a scanner, which scans a few fixed frames of every protocol class, so
// that whatever rules the bytes make also meet packets.
#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_host.h"
#include "support/frame_builder.h"
#include "support/host_packet.h"

namespace {

using asset_discovery::test::Bytes;
using asset_discovery::test::Ethernet;
using asset_discovery::test::TcpOptionList;

// Words, digits, zero and high bytes, so that many patterns find something.
const std::string kPayload(
    "Vendor=Acme Model=X200 Rev=1.2.3 Name=plc-01 Server: web\r\nabc ABC 0123456789 \x00\x01\x02"
    "\x03\x7f\x80\xfe\xff NTLMSSP\x00\x03\x00\x00\x00 SSH-2.0-x\r\n",
    100);

std::vector<Bytes> BuildFrames() {
  const TcpOptionList options =
      TcpOptionList().Mss(1460).SackPermitted().Timestamp(1, 0).Nop().WindowScale(7);
  return {
      Ethernet().Tcp().Psh().Ack().Ports(50000, 502).Payload(kPayload).Build(),
      Ethernet().Vlan(3).Tcp().Psh().Ack().Ports(80, 50001).Payload(kPayload).PadTo(200).Build(),
      Ethernet().Udp().Ports(161, 161).Payload(kPayload).Build(),
      Ethernet().Ipv4().IpProtocol(1).Payload(kPayload).Build(),
      Ethernet().EtherType(0x86DD).Payload(kPayload).Build(),
      Ethernet().Goose().Payload(kPayload).Build(),
      Ethernet().Lldp().Payload(kPayload).Build(),
      Ethernet().Source("00:1a:2b:00:00:01").Cdp().Payload(kPayload).Build(),
      Ethernet().Llc(0x42, 0x42).Payload(kPayload).Build(),
      Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0).Payload(kPayload).Build(),
      Ethernet().Snap(0, 0x0800).Payload(kPayload).Build(),
      Ethernet().Tcp().Syn().DontFragment().Ttl(64).Window(29200).TcpOptions(options).Build(),
      Ethernet().Tcp().Syn().Ack().DontFragment().Ttl(128).Window(8192).TcpOptions(options).Build(),
      Ethernet().Tcp().Syn().Ttl(255).IpId(0).Window(1024).Build(),
  };
}

void ScanFrames(const asset_discovery::AssetDiscoveryFactory& factory) {
  static const std::vector<Bytes> frames = BuildFrames();
  asset_discovery::fuzz::TouchingCallback callback;
  const auto scanner = factory.CreateScanner(&callback);
  if (!scanner) {
    return;
  }
  for (const Bytes& frame : frames) {
    try {
      scanner->Scan(asset_discovery::test::HostPacket(frame, 1'000'001));
    } catch (const boost::regex_error&) {
      // A pattern too complex for its payload: such errors leave Scan by design.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace asset_discovery::fuzz;
  FactoryTexts texts;
  texts.rulesArchive = RulesArchiveOf(std::string(reinterpret_cast<const char*>(data), size));
  if (const auto factory = CreateFactory(texts)) {
    for (const auto& entry : factory->GetLocalizationTable()) {
      Touch(entry.key);
    }
    ScanFrames(*factory);
  }
  return 0;
}

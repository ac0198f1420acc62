// Writes the generated seed inputs of the fuzz targets, run by hand once their inputs change:
//   make_fuzz_seeds seeds <project root>
//     the rules archives of fuzz/corpus/rules_archive/, the frames of fuzz/corpus/packets/ and
//     the scanner rule file as a seed of fuzz/corpus/rule_file/ (all committed);
//   make_fuzz_seeds captures <out dir> <capture files...>
//     up to kFramesPerCapture distinct frames of each capture as packets inputs, for a runtime
//     corpus (never committed: the captures are not the project's).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "packet_input.h"
#include "scanner_rules.h"
#include "support/file_bytes.h"
#include "support/frame_builder.h"
#include "support/host_packet.h"
#include "support/pcap_replay.h"
#include "support/zip_builder.h"

namespace {

using namespace asset_discovery;
using test::Bytes;
using test::Ethernet;
using test::TcpOptionList;
using test::ZipEntry;
using test::ZipMethod;
namespace fs = std::filesystem;
using namespace std::string_view_literals;

// The cap applies to each capture file separately and counts distinct frames, not frames read.
// Three captures can therefore yield up to 600 inputs.
constexpr size_t kFramesPerCapture = 200;

// Builds one input of the packets target: the record of Packet fields that HostPacket gives for
// the frame, then the frame itself. DecodePacketInput reads it back in the same field order, so
// these files have to be regenerated when that record changes.
std::vector<uint8_t> PacketInput(const Bytes& frame, uint32_t extraFlags = 0) {
  // The time stamp is a constant, in microseconds, rather than the clock, so that running the tool
  // again does not alter every seed by its time field.
  api8::Packet packet = test::HostPacket(frame, 1'700'000'000'123'456);
  // The extra bits are added to the flags HostPacket has set, never put in their place; the
  // default of 0 leaves the flags as they are.
  packet.packetFlags.SetValue(packet.packetFlags.Value() | extraFlags);
  return fuzz::EncodePacketInput(packet, frame);
}

// Writes four archives that take the rules_archive target down different paths: the project's rule
// files with the default entry method, the same files stored, a mix of odd paths and damaged
// content, and the scanner rule file alone. The inputs come from tests/data/rules, so a change
// there calls for another run.
void WriteArchives(const fs::path& root) {
  const fs::path data = root / "tests/data/rules";
  const fs::path out = root / "fuzz/corpus/rules_archive";
  // An existing directory is no error here, so the tool can be run again over a committed corpus.
  fs::create_directories(out);
  std::vector<ZipEntry> all;
  for (const char* name :
       {"asset_rules.yaml", "protocol_rules.yaml", "fingerprint_rules.yaml", "vendor_rules.yaml"}) {
    all.push_back({std::string("rules/") + name, test::ReadFileBytes(data / name)});
  }
  // Kept in a variable of its own because it goes into two archives, this one and sections.zip.
  // Its name has no rules/ prefix: it sits at the archive's root, beside the rule directories.
  const ZipEntry features{"protocol_stack_features_v3.yaml",
                          test::ReadFileBytes(data / "protocol_stack_features_v3.yaml")};
  all.push_back(features);
  test::WriteFileBytes(out / "data_rules_deflated.zip", test::BuildZip(all));

  // A copy of the whole list, so that the two archives hold the same names and contents in the
  // same order and differ only in how the entries are packed.
  std::vector<ZipEntry> stored = all;
  // The reference matters: a loop over copies would leave the method of the listed entries
  // unchanged.
  for (ZipEntry& entry : stored) {
    entry.method = ZipMethod::kStored;
  }
  test::WriteFileBytes(out / "data_rules_stored.zip", test::BuildZip(stored));

  // Mixes what the other archives lack: an entry for a directory, rule files nested one and two
  // levels deep, an empty rule file, YAML whose brackets never close, and files outside the rule
  // directories. Stored entries stand next to ones with the default method, so both kinds of
  // unpacking occur within one archive.
  test::WriteFileBytes(
      out / "sections.zip",
      test::BuildZip({{"rules/", "", ZipMethod::kStored, true},
                      {"rules2/asset/plc.yaml", test::ReadFileBytes(data / "asset_rules.yaml")},
                      {"rules3/a/b/vendor.yaml", test::ReadFileBytes(data / "vendor_rules.yaml"),
                       ZipMethod::kStored},
                      {"rules/empty.yaml", ""},
                      {"rules/broken.yaml", "asset_rule: {id: [\n"},
                      {"docs/readme.txt", "ignored"},
                      {"rules4/ignored.yaml", test::ReadFileBytes(data / "vendor_rules.yaml")},
                      features}));

  // Uses the very text the packets target loads, with a features entry that is an empty map, which
  // gives the fuzzer a small archive whose rules reach many parts of the loader.
  test::WriteFileBytes(out / "scanner_rules.zip",
                       test::BuildZip({{"rules/scanner.yaml", std::string(fuzz::ScannerRuleFile())},
                                       {"protocol_stack_features_v3.yaml", "features: {}\n"}}));
}

// Joins pieces by their length, so zero bytes inside a piece survive. A plain literal turned into
// a string_view ends at its first zero byte, which is why callers pass each zero as a piece of its
// own: {"\x05", zero} gives two bytes, while "\x05\x00" would give one.
std::string Text(std::initializer_list<std::string_view> pieces) {
  std::string text;
  for (const std::string_view piece : pieces) {
    text += piece;
  }
  return text;
}

// A message of the post-processor seeds, without the byte that picks the function there.
std::string NtlmMessage(const fs::path& root, const char* seed) {
  // The seed must already exist in the post_processors corpus and hold at least its selector byte:
  // on an empty file substr throws std::out_of_range, which main reports as a failure.
  return test::ReadFileBytes(root / "fuzz/corpus/post_processors" / seed).substr(1);
}

// A session-setup request whose UTF-16 text never ends in two zero bytes, filling a full-size
// frame: the SMB rule's pattern backtracks over all of it.
std::string SmbSessionSetup() {
  // The count of 9 is needed because the text starts with a zero byte; without it the string would
  // be empty. The last five bytes are what the prefilter of rule 108 looks for.
  std::string payload("\x00\x00\x05\xa0\xffSMB\x73", 9);
  // 1460 bytes is what a 1500-byte IPv4 packet leaves after two 20-byte headers. Starting from 9
  // bytes, 725 pairs fit and the payload ends at 1459 bytes; one more pair would make 1461.
  while (payload.size() + 2 <= 1460) {
    // The count of 2 keeps the zero byte of the pair. Since every zero is followed by a letter or
    // by the end, the two zero bytes that rule 108 wants after a run of text never turn up.
    payload.append("A\0", 2);
  }
  return payload;
}

// Builds a table of named frames and writes each as one packets input. The payloads, ports and
// header fields are chosen to meet the rules in scanner_rules.cpp, so a change to a rule's pattern
// or conditions may need a matching change here. It also reads two post-processor seeds from under
// the same root.
void WriteFrames(const fs::path& root) {
  const fs::path out = root / "fuzz/corpus/packets";
  fs::create_directories(out);
  // One zero byte with an explicit length, since a view made from the bare literal would be empty.
  // Payloads written with the sv suffix need no such help, as that suffix keeps the full length of
  // the literal.
  const std::string_view zero("\0", 1);
  // The kinds and order are those rule 501 lists: mss, sok, ts, nop, ws=7. Swapping two of the
  // calls would make a different fingerprint.
  const TcpOptionList linuxSyn =
      TcpOptionList().Mss(1460).SackPermitted().Timestamp(1000, 0).Nop().WindowScale(7);
  // Follows the tcp_options of rule 503, where eol+3 stands for the end marker and the three bytes
  // after it, given here by Raw. The lengths 4+1+3+1+1+2+1+3 add up to 16, a multiple of four as
  // the TCP header requires.
  const TcpOptionList windowsSynAck =
      TcpOptionList().Mss(1460).Nop().WindowScale(8).Nop().Nop().SackPermitted().Eol().Raw(
          {0, 0, 0});
  // Each name becomes a file name, so names must be unique. Entries without a third value get no
  // extra flags; "skipped" and "forced" hold the same frame and differ by flags alone. Some
  // literals are split in two, as in "a\x01" "b", because a hex escape swallows every hex digit
  // after it and would otherwise take in the b.
  const struct {
    const char* name;
    Bytes frame;
    uint32_t extraFlags = 0;
  } frames[] = {
      {"tcp_banner",
       Ethernet().Destination("00:1a:2b:00:00:02").Tcp().Psh().Ack().Ports(50000, 44818)
           .Payload("Vendor=Acme Model=X200 Rev=1.2.3 Name=plc-01\x07 Hw=\x03\x05\r\n"
                    "Server: acme-web\r\nxx")
           .Build()},
      {"tcp_post_processors",
       Ethernet().Tcp().Psh().Ack().Ports(50001, 80)
           .Payload(Text({"PP: Hex=\x01\xAB\xFF Smb=EOEFEEEFFDEJEMEFCACACACACACACACA Len=",
                          std::string_view("\x05hello", 6), " S7=", zero, "\x01\x02\x03",
                          " Raw=a\x01" "b\x7f c Mod=\x12\x34 Ver=V1.2.3\x01 U16=a", zero, "b", zero,
                          " Bin=\x01\x02\x03\x04"}))
           .Build()},
      {"ntlm_challenge", Ethernet().Tcp().Psh().Ack().Ports(445, 50002)
                             .Payload(NtlmMessage(root, "hostname_challenge"))
                             .Build()},
      {"ntlm_authenticate", Ethernet().Udp().Ports(50003, 137)
                                .Payload(NtlmMessage(root, "domain_user_authenticate"))
                                .Build()},
      {"udp_utf8", Ethernet().Udp().Ports(40000, 5000).Payload("h\xC3\xA9llo w\xC3\xB6rld \xC3\xA9").Build()},
      {"snmp", Ethernet().Udp().Ports(50004, 161)
                   .Payload(Text({"\x30\x26\x02\x01\x01\x04\x06public\xa0\x19\x02\x01\x01\x02\x01",
                                  zero, "\x02\x01", zero, "\x30\x0e\x30\x0c\x06\x08\x2b\x06\x01\x02"
                                  "\x01\x01\x01", zero, "\x05", zero}))
                   .Build()},
      {"bacnet", Ethernet().Udp().Ports(47808, 47808).Payload("\x81\x0a\x00\x0c\x01\x20\xff\xff"sv).Build()},
      {"modbus", Ethernet().Tcp().Psh().Ack().Ports(50005, 502)
                     .Payload(Text({zero, "\x01", zero, zero, zero, "\x05\x01\x2b\x0e\x01\x01"}))
                     .Build()},
      {"s7comm", Ethernet().Tcp().Psh().Ack().Ports(50006, 102)
                     .Payload(Text({"\x03", zero, zero, "\x16\x11\xe0", zero, zero, zero, "\x01",
                                    zero, "\xc1\x02\x01", zero, "\xc2\x02\x01\x02\xc0\x01\x0a"}))
                     .Build()},
      {"icmp_ping", Ethernet().Ipv4().IpProtocol(1).Payload("\x08\x00\xf7\xff\x00\x01\x00\x01ping data"sv).Build()},
      {"ipv6", Ethernet().EtherType(0x86DD).Payload(Text({"\x60", zero, zero, zero, zero, "\x08\x11\x40"})).Build()},
      {"goose", Ethernet().Destination("01:0c:cd:01:00:01").Goose()
                    .Payload(Text({zero, "\x01", zero, "\x20", zero, zero, zero, zero,
                                   "\x61\x16\x80\x0aIED1/LLN0\x81\x02", zero, "\x10\x82\x04gcb1"}))
                    .Build()},
      {"lldp", Ethernet().Destination("01:80:c2:00:00:0e").Lldp()
                   .Payload(Text({"\x02\x07\x04", zero, "\x1a\x2b\x3c\x4d\x5e\x04\x03\x05p1",
                                  "\x0a\x06switch\x0c\x0a" "Acme OS 12", zero, zero}))
                   .Build()},
      {"cdp", Ethernet().Source("00:1a:2c:d0:00:01").Cdp()
                  .Payload(Text({"\x02\xb4\x12\x34", zero, "\x01", zero, "\x0arouter", zero,
                                 "\x05", zero, "\x0cIOS 15.2", zero, "\x06", zero, "\x06" "c1"}))
                  .Build()},
      {"cdp_vlan", Ethernet().Vlan(10).Cdp().Payload(Text({"\x02\xb4", zero, zero, zero, "\x01", zero, "\x05sw"})).Build()},
      {"stp_llc", Ethernet().Destination("01:80:c2:00:00:00").Llc(0x42, 0x42)
                      .Payload(Text({zero, zero, zero, zero, zero, "\x80", zero,
                                     "\x1a\x2b\x3c\x4d\x5e\x6f", zero, zero, zero, zero}))
                      .PadTo()
                      .Build()},
      {"netbios_llc", Ethernet().LlcTwoByteControl(0xF0, 0xF0, 0x0000).Payload("nbFILESERVER01").Build()},
      {"snap_llc", Ethernet().Snap(0x000000, 0x0800).Payload("snap payload").Build()},
      {"llc_qinq", Ethernet().QinQ(100, 200).Llc(0x42, 0x42).Payload(Text({zero, zero, zero})).Build()},
      {"llc_short_length", Ethernet().Llc(0x42, 0x42).LengthField(2).Payload("x").Build()},
      {"syn_linux", Ethernet().Source("00:1a:2b:00:00:09").Tcp().Syn().DontFragment().Ttl(64)
                        .IpId(0x1234).AckNumber(5).Window(29200).TcpOptions(linuxSyn).Build()},
      {"syn_plain", Ethernet().Tcp().Syn().Ttl(255).IpId(0).Sequence(0).Window(1024).Build()},
      {"synack_windows", Ethernet().Tcp().Syn().Ack().DontFragment().Ttl(128).Ports(443, 50007)
                             .Window(8192).AckNumber(0).TcpOptions(windowsSynAck).Build()},
      {"synack_vlan", Ethernet().Vlan(7).Tcp().Syn().Ack().DontFragment().Ttl(128).Ports(80, 50008)
                          .Window(65535).TcpOptions(windowsSynAck).Build()},
      {"pshack_ssh", Ethernet().Tcp().Psh().Ack().Ttl(64).Ports(22, 50009).Window(502)
                         .Payload("SSH-2.0-OpenSSH_8.9p1 Debian\r\n").Build()},
      {"pshack_padded", Ethernet().Tcp().Psh().Ack().Ttl(64).Window(2).Payload("ab").PadTo().Build()},
      {"mpls_tcp", Ethernet().Mpls(16).Mpls(17).Tcp().Psh().Ack().Ports(50010, 80)
                       .Payload("PP: Hex=\x10").Build()},
      {"backtrack_commas", Ethernet().Tcp().Psh().Ack().Ports(50011, 8080)
                               .Payload("name=" + std::string(1400, ',') + " ver=7")
                               .Build()},
      {"backtrack_words", Ethernet().Udp().Ports(50012, 9000)
                              .Payload("loop " + std::string(68, 'a'))
                              .Build()},
      {"backtrack_letters", Ethernet().Tcp().Psh().Ack().Ports(50013, 9001)
                                .Payload("key " + std::string(48, 'a'))
                                .Build()},
      {"smb_session_setup", Ethernet().Tcp().Psh().Ack().Ports(50014, 445)
                                .Payload(SmbSessionSetup())
                                .Build()},
      {"vendor_only", Ethernet().Source("aa:bb:cc:dd:ee:ff").Tcp().Syn().Build(),
       api8::PacketFlags::kVendorOnly},
      {"skipped", Ethernet().Source("00:1a:2b:00:00:01").Udp().Ports(1, 161).Build(),
       api8::PacketFlags::kSkip},
      {"forced", Ethernet().Source("00:1a:2b:00:00:01").Udp().Ports(1, 161).Build(),
       api8::PacketFlags::kSkip | api8::PacketFlags::kForceScan},
      {"truncated_ipv4", [] {
         Bytes frame = Ethernet().Tcp().Syn().Build();
         // Leaves the 14-byte Ethernet header and 10 bytes of an IPv4 header that needs at least
         // 20. The cut comes before PacketInput, so HostPacket works from the short frame.
         frame.resize(24);
         return frame;
       }()},
  };
  for (const auto& [name, frame, extraFlags] : frames) {
    test::WriteFileBytes(out / name, PacketInput(frame, extraFlags));
  }
}

// Turns captures into packets inputs: within each file, frames are compared by their bytes,
// repeats are dropped and the rest are numbered. File names are made from the capture's stem
// alone, so captures given together need different stems.
void WriteCaptures(const fs::path& out, const std::vector<fs::path>& captures) {
  fs::create_directories(out);
  for (const fs::path& capture : captures) {
    // Created anew for each capture, so the cap and the numbering start over, and a frame found in
    // two captures is written once for each.
    std::set<std::vector<uint8_t>> seen;
    const std::vector<test::CapturedFrame> frames = test::ReadCapture(capture);
    for (const test::CapturedFrame& frame : frames) {
      // The record keeps offsets in 16 bits, so an offset of 65536 would be stored as 0; longer
      // frames are left out for that reason. Once the cap is reached the remaining frames are
      // passed over in the same way.
      if (seen.size() == kFramesPerCapture || frame.bytes.size() > 0xFFFF) {
        continue;
      }
      // Only the bytes decide: a frame repeated later with another time stamp counts as a
      // duplicate, and the first one is kept.
      if (seen.insert(frame.bytes).second) {
        const std::vector<uint8_t> input =
            fuzz::EncodePacketInput(test::HostPacket(frame), frame.bytes);
        // The set already holds this frame, so numbers start at 1 and have no gaps: line.pcap
        // gives line_1, line_2 and so on, up to line_200.
        const std::string name = capture.stem().string() + "_" + std::to_string(seen.size());
        test::WriteFileBytes(out / name, input);
      }
    }
    // Reports the distinct frames written for this capture, which can be fewer than it contains.
    std::printf("%s: %zu frames\n", capture.string().c_str(), seen.size());
  }
}

}  // namespace

// Picks the mode from the first argument. The exit code is 0 when the mode has finished, 1 when an
// exception ended it and 2 when the arguments fit neither form.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    // The count must match exactly: a further argument after the project root leads to the usage
    // text and nothing is written.
    if (args.size() == 2 && args[0] == "seeds") {
      const fs::path root = args[1];
      WriteArchives(root);
      WriteFrames(root);
      // Written as plain YAML, not as an archive, because the rule_file target wraps its input in
      // an archive itself.
      test::WriteFileBytes(root / "fuzz/corpus/rule_file/scanner_rules.yaml",
                           fuzz::ScannerRuleFile());
      return 0;
    }
    // At least three arguments: the mode, the output directory and one capture.
    if (args.size() >= 3 && args[0] == "captures") {
      WriteCaptures(args[1], std::vector<fs::path>(args.begin() + 2, args.end()));
      return 0;
    }
  } catch (const std::exception& error) {
    // Files written before the failure stay on disk, so a failed run can leave the corpus partly
    // updated.
    std::fprintf(stderr, "make_fuzz_seeds: %s\n", error.what());
    return 1;
  }
  std::fprintf(stderr,
               "usage: make_fuzz_seeds seeds <project root> | captures <out dir> <captures...>\n");
  return 2;
}

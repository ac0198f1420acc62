// Rules written the way the rule authors of deployments write capture patterns: a cheap
// signature for the prefilter, then attribute patterns that find their field from the start of
// the message with lazy skips (.*?), fixed skips over headers (.{N}), UTF-16LE runs and
// alternatives of literal product names, one attribute per field. Each pattern reads a field
// that real traffic carries; the frame pattern budget is sized on what these rules cost.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "rule_families.h"

namespace asset_discovery::bench {
namespace {

// The first field names the frame address the finding belongs to, here the sender's. Rules that
// learn about the receiver use dst_ip (the SMB2 tree connect) and rules on raw Ethernet use
// src_mac (PROFINET). The last field is the vendor, left empty where the protocol alone does not
// tell it.
const HostSpec kClient{"src_ip", "client", "HostType_Workstation", ""};
const HostSpec kServer{"src_ip", "server", "HostType_Server", ""};

// Flow text is a list of lists. The same constant goes into dstPorts for requests and into
// srcPorts for responses, which is how the SMB rules tell the two directions apart.
constexpr const char* kSmbPorts = "[[445], [139]]";

// A pattern rule with its attributes; `srcPorts` and `dstPorts` are flow texts or empty.
AssetRuleSpec Authored(std::string message, std::vector<std::string> protocols, HostSpec host,
                       std::string prefilter, std::string flags, std::string srcPorts,
                       std::string dstPorts, std::vector<AttributeSpec> assets) {
  // Ports and attributes are assigned after PatternRule returns, so they replace whatever it put
  // there, and an empty port text is written as empty too. The arguments are taken by value and
  // moved, so a string or vector shared between rules has to be passed as a copy.
  AssetRuleSpec rule = PatternRule(std::move(message), std::move(protocols), std::move(host),
                                   std::move(prefilter), std::move(flags));
  rule.srcPorts = std::move(srcPorts);
  rule.dstPorts = std::move(dstPorts);
  rule.assets = std::move(assets);
  return rule;
}

// A UTF-16LE run of printable ASCII: the strings of SMB1 and of NTLMSSP.
constexpr const char* kUtf16Run = R"((?:[\x20-\x7e]\x00){2,})";

// SMB1 Session Setup AndX: the native OS and native LAN manager strings that end the request
// (and the response), in UTF-16LE, each ending in two zero bytes.
void AddSmb1SessionRules(std::vector<AssetRuleSpec>& rules) {
  // The raw strings are cut in the middle of a capture group: R"(...()" ends with an opening
  // parenthesis and R"()\x00\x00)" starts with the closing one. The three patterns describe the
  // same bytes and differ in what they capture. Each needs both strings back to back, so "Unix" as
  // eight bytes and two zeros matches only if another run of two or more characters and its own
  // two zeros follow.
  const std::string run = kUtf16Run;
  const std::string os = R"(\xffSMB\x73.*?()" + run + R"()\x00\x00)" + run + R"(\x00\x00)";
  const std::string lanman = R"(\xffSMB\x73.*?)" + run + R"(\x00\x00()" + run + R"()\x00\x00)";
  const std::string both = R"(\xffSMB\x73.*?()" + run + R"()\x00\x00()" + run + R"()\x00\x00)";
  // The prefilter counts out the fixed headers: four bytes of session header, then 4 + 1 + 4 + 23
  // = 32 bytes of SMB1 header. After these come the word count, 12 or 13 for a request, and 0xff
  // for no chained command. The four zero bytes after the command are the status. Flag s lets the
  // dot match 0x0a, which binary fields can contain.
  rules.push_back(Authored("SMB1 session setup request native OS", {"tcp"}, kClient,
                           R"(^\x00.{3}\xffSMB\x73\x00\x00\x00\x00.{23}[\x0c\x0d]\xff)", "s", "",
                           kSmbPorts,
                           {Captured("AssetKey_Os", os, "delete_no_printable"),
                            Captured("AssetKey_SoftwareModel", lanman, "delete_no_printable")}));
  // Same layout as the request, but with a word count of 3 or 4 and the ports on the source side.
  // Both rules reuse the same attribute patterns, since the strings sit at the end of either
  // message.
  rules.push_back(Authored("SMB1 session setup response native OS", {"tcp"}, kServer,
                           R"(^\x00.{3}\xffSMB\x73\x00\x00\x00\x00.{23}[\x03\x04]\xff)", "s",
                           kSmbPorts, "",
                           {Captured("AssetKey_Os", os, "delete_no_printable"),
                            Captured("AssetKey_SoftwareModel", lanman, "delete_no_printable")}));
  // Both strings in one attribute, as the user-supplied rule sets have it.
  rules.push_back(Authored("SMB1 session setup strings", {"tcp"}, {"src_ip", "", "", ""},
                           R"(\xffSMB\x73)", "s", "", "",
                           {Captured("AssetKey_SoftwareModel", both, "delete_no_printable")}));

  // One row gives one rule. The UTF-16 text is pasted into both the prefilter and the version
  // pattern, so it has to be valid regular expression text as well as the encoded name.
  struct NativeOs {
    const char* message;
    const char* utf16;  // the start of the native OS string, UTF-16LE
    const char* os;
    const char* hostType;
  };
  // Where a name ends in an encoded space, the space belongs to the fixed part and stays out of
  // the captured version. The Unix entry has none, so its version capture would begin directly
  // after the x.
  static const NativeOs kSystems[] = {
      {"Windows", R"(W\x00i\x00n\x00d\x00o\x00w\x00s\x00 \x00)", "Windows", "HostType_Workstation"},
      {"Mac OS X", R"(M\x00a\x00c\x00 \x00O\x00S\x00 \x00X\x00 \x00)", "macOS",
       "HostType_Workstation"},
      {"Unix", R"(U\x00n\x00i\x00x\x00)", "Unix", "HostType_Server"},
      {"Samba", R"(S\x00a\x00m\x00b\x00a\x00 \x00)", "Samba", "HostType_Server"},
  };
  // The name itself is a constant taken from the table, and the rest of the string up to the two
  // zero bytes is the version. For "Windows 5.1" the fixed part takes 16 bytes and the capture the
  // six bytes of "5.1". The lazy repeat needs at least one character, so a name with nothing
  // behind it yields no version at that place.
  for (const NativeOs& system : kSystems) {
    rules.push_back(Authored(
        fmt::format("SMB1 native OS {}", system.message), {"tcp"},
        {"src_ip", "", system.hostType, ""}, fmt::format(R"(\xffSMB\x73.+{})", system.utf16), "s",
        "", "",
        {Described("AssetKey_Os", system.os),
         Captured("AssetKey_SoftwareVersion",
                  fmt::format(R"(\xffSMB\x73.*?{}((?:[\x20-\x7e]\x00)+?)\x00\x00)", system.utf16),
                  "delete_no_printable")}));
  }
}

// NTLMSSP AUTHENTICATE (type 3) and CHALLENGE (type 2), in SMB1, SMB2, HTTP or DCE/RPC: the
// fixed header skipped, then the first UTF-16LE strings, and the AV pairs of the target info.
void AddNtlmsspRules(std::vector<AssetRuleSpec>& rules) {
  const std::string run = kUtf16Run;
  // Signature and message type take 12 bytes. With the 52 bytes skipped below, the patterns arrive
  // at offset 64, where the version field of an AUTHENTICATE message starts.
  const std::string authenticate = R"(NTLMSSP\x00\x03\x00\x00\x00)";
  const std::string challenge = R"(NTLMSSP\x00\x02\x00\x00\x00)";
  // The strings lie back to back without terminators, so the end of a name shows only where the
  // printable pairs stop. The host name pattern skips pairs lazily and uses a lookahead to demand
  // that no printable pair follows: in "DOMuserPC-01" the attempt at "DOM" fails because "u" comes
  // next, and "PC-01" is captured. The version pattern takes major, minor and a two-byte build,
  // and checks the three zero bytes and 0x0f behind them.
  rules.push_back(Authored(
      "NTLMSSP authenticate names", {"tcp"}, kClient, authenticate + R"(.{52})", "s", "", "",
      {Captured("AssetKey_DomainAndUserName", authenticate + R"(.{52}.*?()" + run + ")",
                "delete_no_printable"),
       // The workstation name: the upper-case NetBIOS name that ends the strings.
       Captured("AssetKey_HostName",
                authenticate +
                    R"(.{52}.*?(?:[\x20-\x7e]\x00)*?((?:[A-Z0-9-]\x00){2,15})(?![\x20-\x7e]\x00))",
                "delete_no_printable"),
       Captured("AssetKey_SoftwareVersion",
                authenticate + R"(.{52}([\x05-\x0a][\x00-\x03].{2})\x00\x00\x00\x0f)",
                "convert_to_hex")}));
  struct AvPair {
    const char* id;  // AvId, little-endian
    const char* key;
    const char* name;
  };
  // Ids 1 and 3 both feed the host name, and ids 2, 4 and 5 the domain name. The rules stay
  // separate, so one challenge can report the short and the DNS form of the same name.
  static const AvPair kPairs[] = {
      {R"(\x01\x00)", "AssetKey_HostName", "NetBIOS computer name"},
      {R"(\x02\x00)", "AssetKey_DomainName", "NetBIOS domain name"},
      {R"(\x03\x00)", "AssetKey_HostName", "DNS computer name"},
      {R"(\x04\x00)", "AssetKey_DomainName", "DNS domain name"},
      {R"(\x05\x00)", "AssetKey_DomainName", "DNS tree name"},
  };
  // Twelve bytes plus 36 reach offset 48, past the fixed fields. A pair is id, little-endian
  // length and UTF-16 text; the length range ends at 0xfe = 254 bytes, which is the 127 characters
  // the capture allows. The capture does not read the length: it stops at the first pair that is
  // not printable, such as the next id. Braces meant for the regular expression are doubled
  // because this text passes through fmt::format.
  for (const AvPair& pair : kPairs) {
    rules.push_back(Authored(
        fmt::format("NTLMSSP challenge {}", pair.name), {"tcp"}, kServer, challenge + R"(.{36})",
        "s", "", "",
        {Captured(
            pair.key,
            challenge + fmt::format(R"(.{{36}}.*?{}[\x02-\xfe]\x00((?:[\x20-\x7e]\x00){{1,127}}))",
                                    pair.id),
            "delete_no_printable")}));
  }
  // The target name has no terminator either. It is recognised by the id 0x0002 directly after it,
  // the NetBIOS domain pair that opens the target information. The version pattern applies no lazy
  // skip, because that field sits at the fixed offset 48.
  rules.push_back(
      Authored("NTLMSSP challenge target", {"tcp"}, kServer, challenge, "s", "", "",
               {Captured("AssetKey_DomainName", challenge + R"(.{36}.*?()" + run + R"()\x02\x00)",
                         "delete_no_printable"),
                Captured("AssetKey_SoftwareVersion",
                         challenge + R"(.{36}([\x05-\x0a][\x00-\x03].{2})\x00\x00\x00\x0f)",
                         "convert_to_hex")}));
}

// SMB2: negotiate, session setup with the NTLMSSP it carries, tree connect.
void AddSmb2Rules(std::vector<AssetRuleSpec>& rules) {
  const std::string run = kUtf16Run;
  // The prefix covers 12 bytes: signature, header size 0x40 and six bytes of credit charge and
  // status. A command of two bytes and .{50} complete the 64-byte header, so the number that
  // follows in the patterns is the structure size of the body. The status is skipped, not tested,
  // which matters because a session setup response carrying a challenge has a non-zero status.
  const std::string header = R"(\xfeSMB\x40\x00.{6})";
  // Command 1 with body size 0x19 is the request; the response below has the same command and size
  // 0x09. The second lazy skip passes over whatever wraps the NTLMSSP message inside the security
  // buffer.
  rules.push_back(Authored(
      "SMB2 session setup request", {"tcp"}, kClient, header + R"(\x01\x00.{50}\x19\x00)", "s", "",
      kSmbPorts,
      {Captured("AssetKey_DomainAndUserName",
                header + R"(\x01\x00.{50}.*?NTLMSSP\x00\x03\x00\x00\x00.{52}.*?()" + run + ")",
                "delete_no_printable"),
       Captured(
           "AssetKey_HostName",
           header +
               R"(\x01\x00.{50}.*?NTLMSSP\x00\x03\x00\x00\x00.{52}.*?(?:[\x20-\x7e]\x00)*?((?:[A-Z0-9-]\x00){2,15})(?![\x20-\x7e]\x00))",
           "delete_no_printable")}));
  // Of the target information this rule reads ids 3 and 4, the DNS computer and domain names. The
  // general challenge rules above can match the same frame and report them as well.
  rules.push_back(Authored(
      "SMB2 session setup response", {"tcp"}, kServer, header + R"(\x01\x00.{50}\x09\x00)", "s",
      kSmbPorts, "",
      {Captured(
           "AssetKey_HostName",
           header +
               R"(\x01\x00.{50}.*?NTLMSSP\x00\x02\x00\x00\x00.{36}.*?\x03\x00[\x02-\xfe]\x00((?:[\x20-\x7e]\x00){1,127}))",
           "delete_no_printable"),
       Captured(
           "AssetKey_DomainName",
           header +
               R"(\x01\x00.{50}.*?NTLMSSP\x00\x02\x00\x00\x00.{36}.*?\x04\x00[\x02-\xfe]\x00((?:[\x20-\x7e]\x00){1,127}))",
           "delete_no_printable")}));
  // Body size 0x41 marks the negotiate response, and two bytes of security mode precede the
  // dialect. The dialect is little-endian, so 0x0311 arrives as 11 03 and 0x0210 as 10 02. The
  // capture keeps wire order.
  rules.push_back(
      Authored("SMB2 negotiate response", {"tcp"}, kServer, header + R"(\x00\x00.{50}\x41\x00)",
               "s", kSmbPorts, "",
               {Captured("AssetKey_SoftwareVersion",
                         header + R"(\x00\x00.{50}\x41\x00.{2}([\x00\x02\x10\x11\xff][\x02\x03]))",
                         "convert_to_hex")}));
  // The client sends this message but the path names the server, so the host is taken from dst_ip.
  // In \\server\share the capture starts after the two leading backslashes and runs lazily to the
  // next one, which leaves the share out.
  rules.push_back(Authored(
      "SMB2 tree connect server name", {"tcp"}, {"dst_ip", "server", "HostType_Server", ""},
      header + R"(\x03\x00.{50}\x09\x00)", "s", "", kSmbPorts,
      {Captured("AssetKey_HostName",
                header + R"(\x03\x00.{50}.*?\\\x00\\\x00((?:[\x20-\x7e]\x00)+?)\\\x00)",
                "delete_no_printable")}));
}

// MMS over ISO 8823: identify response (vendor, model, revision as visible strings inside
// BER), initiate request and response, and the logical devices that information reports name.
void AddMmsRules(std::vector<AssetRuleSpec>& rules) {
  const std::string cotp = R"(\x02\xf0\x80)";
  // After the COTP and session bytes, the prefix walks the BER tags: 0xa1 for the confirmed
  // response, 0x02 for the invoke id, 0xa2 for identify. BER lengths vary in size, so short lazy
  // ranges stand in for them instead of fixed skips.
  const std::string identify =
      cotp + R"(\x01\x00\x01\x00\x61.*?\xa1.{1,4}?\x02[\x01-\x04].{1,4}?\xa2.{1,2}?)";
  const HostSpec ied{"src_ip", "server", "HostType_Ied", ""};
  // The fields follow in tag order 0x80, 0x81, 0x82, so the later patterns must match the earlier
  // fields to reach theirs. A capture begins at the length byte: from 80 03 41 42 43 81 the vendor
  // pattern takes 03 41 42 43 and stops at 0x81, which is not printable. This works for lengths up
  // to 0x7f, the short BER form.
  rules.push_back(Authored(
      "MMS identify response", {"tcp"}, ied,
      cotp +
          R"(\x01\x00\x01\x00\x61.+\xa1.{1,4}\x02[\x01-\x04].{1,4}\xa2.{1,2}\x80[\x01-\x7f][ -~])",
      "s", "", "",
      {Captured("AssetKey_SoftwareVendor", identify + R"(\x80([\x01-\x7f][\x20-\x7e]+))",
                "convert_from_str_with_len"),
       Captured("AssetKey_Model",
                identify + R"(\x80[\x01-\x7f][\x20-\x7e]+\x81([\x01-\x7f][\x20-\x7e]+))",
                "convert_from_str_with_len", "hardware"),
       Captured(
           "AssetKey_SoftwareVersion",
           identify +
               R"(\x80[\x01-\x7f][\x20-\x7e]+\x81[\x01-\x7f][\x20-\x7e]+\x82([\x01-\x7f][\x20-\x7e]+))",
           "convert_from_str_with_len")}));
  // The initiate PDUs ride in the presentation CP and CPA of the session connect and accept.
  struct Initiate {
    const char* message;
    const char* spdu;  // connect (0x0d) or accept (0x0e)
    const char* tag;   // initiate-RequestPDU (0xa8) or initiate-ResponsePDU (0xa9)
    HostSpec host;
  };
  // Only the session byte and the PDU tag differ between the two messages. The host changes with
  // them, since the requester is the client and the responder the device.
  static const Initiate kInitiates[] = {
      {"MMS initiate request", R"(\x0d)", R"(\xa8)", {"src_ip", "client", "HostType_HmiScada", ""}},
      {"MMS initiate response", R"(\x0e)", R"(\xa9)", {"src_ip", "server", "HostType_Ied", ""}},
  };
  for (const Initiate& initiate : kInitiates) {
    const std::string start = cotp + initiate.spdu + ".*?" + initiate.tag + ".{1,2}?";
    // Tag 0xa4 opens the init detail, whose first element is the one-byte version number. The
    // services pattern then steps over a three-byte bit string and takes the 12 content bytes of
    // the next. In BER the first of those counts unused bits, which leaves 11 bytes of service
    // bits.
    rules.push_back(Authored(
        initiate.message, {"tcp"}, initiate.host,
        cotp + initiate.spdu + ".+" + initiate.tag + R"(.{1,2}\x80[\x01-\x04])", "s", "", "",
        {Captured("AssetKey_SoftwareVersion",
                  start + R"(\x80[\x01-\x04].{1,4}?.*?\xa4.{1,2}?\x80\x01([\x01-\x03]))",
                  "convert_to_hex"),
         Captured("AssetKey_MmsServices",
                  start + R"(.*?\xa4.{1,2}?\x80\x01.\x81\x03.{3}\x82\x0c(.{12}))",
                  "convert_to_hex")}));
  }
  // The host name is the device part in front of the logical device suffix. The lazy capture grows
  // until the suffix alternatives and the slash fit: "RELAY1LD0/LLN0" gives "RELAY1", and
  // "BAY1PROT/LLN0" gives "BAY1". The model pattern instead keeps the whole reference up to the
  // dollar sign.
  rules.push_back(Authored(
      "IEC 61850 report logical device", {"tcp"}, ied,
      cotp + R"(\x01\x00\x01\x00\x61.+\xa3.+\x80\x03RPT)", "s", "", "",
      {Captured(
           "AssetKey_HostName",
           cotp +
               R"(\x01\x00\x01\x00\x61.*?\xa3.*?\x80\x03RPT.*?\x8a[\x01-\x7f]([A-Za-z0-9_]{1,64}?)(?:LD[0-9]|[A-Z]{3,4}[0-9]*)/(?:LLN0|LPHD1))",
           ""),
       Captured(
           "AssetKey_Model",
           cotp +
               R"(\x01\x00\x01\x00\x61.*?\xa3.*?\x80\x03RPT.*?\x8a[\x01-\x7f]([A-Za-z0-9_]{1,64}/LLN0)\$)",
           "", "hardware")}));
}

// S7comm SZL responses: module identification (0x0011) and component identification
// (0x001c), records of fixed size found from the SZL header by fixed and lazy skips.
void AddS7SzlRules(std::vector<AssetRuleSpec>& rules) {
  const HostSpec plc{"src_ip", "server", "HostType_Plc", "Siemens"};
  // The parameter length 0x000c is 12 bytes: the six matched at the end of this prefix and the
  // .{6} that the callers append before the data header 0xff 0x09. Changing one of the two shifts
  // everything behind it.
  const std::string response = R"(\x32\x07\x00\x00.{2}\x00\x0c.{2}\x00\x01\x12\x08\x12\x84)";
  // After the list id, six bytes hold the index, the record length and the record count, so the
  // records start right where this prefix ends.
  const std::string module = response + R"(.{6}\xff\x09.{2}\x00\x11.{6})";
  // A record opens with a two-byte index and a 20-character order number. For indexes 6 and 7 the
  // patterns step over that text and two more bytes to reach the revision; for index 7 the letter
  // V must come first, and the three bytes after it are the version.
  rules.push_back(Authored(
      "S7 module identification", {"tcp"}, plc, module, "s", "[[102]]", "",
      {Captured("AssetKey_Model", module + R"(.*?\x00\x01([0-9A-Z][0-9A-Z /-]{9,19}))",
                "convert_to_printable", "hardware"),
       Captured("AssetKey_HardwareVersion", module + R"(.*?\x00\x06[\x20-\x7e]{20}.{2}(.{2}))",
                "convert_to_hex", "hardware"),
       Captured("AssetKey_SoftwareVersion", module + R"(.*?\x00\x07[\x20-\x7e]{20}.{2}V(.{3}))",
                "format_siemens_version")}));
  const std::string component = response + R"(.{6}\xff\x09.{2}\x00\x1c.{6})";
  struct Field {
    const char* index;  // the record index, big-endian
    const char* key;
    const char* type;
  };
  // Indexes 2 and 7 both yield a model, the module's given name and its type name, so one response
  // may report two values under that key.
  static const Field kFields[] = {
      {R"(\x00\x01)", "AssetKey_HostName", "software"},
      {R"(\x00\x02)", "AssetKey_Model", "hardware"},
      {R"(\x00\x03)", "AssetKey_PlantId", "software"},
      {R"(\x00\x05)", "AssetKey_SerialNumber", "hardware"},
      {R"(\x00\x07)", "AssetKey_Model", "hardware"},
      {R"(\x00\x08)", "AssetKey_MemoryCardSerialNumber", "hardware"},
  };
  std::vector<AttributeSpec> assets;
  // The text is captured lazily up to the first zero byte, which is normally padding. A text that
  // fills all 32 characters still matches when another record follows, because the high byte of
  // the next index is zero. Braces are doubled only in the formatted suffix; `component` is joined
  // outside fmt::format and keeps single ones.
  for (const Field& field : kFields) {
    assets.push_back(Captured(
        field.key, component + fmt::format(R"(.*?{}([\x20-\x7e]{{1,32}}?)\x00)", field.index),
        "convert_to_printable", field.type));
  }
  rules.push_back(Authored("S7 component identification", {"tcp"}, plc, component, "s", "[[102]]",
                           "", std::move(assets)));
  // Module names: order numbers of CPU families anywhere in either list.
  static const char* const kFamilies[][2] = {
      {R"(6ES7 ?31[0-9])", "S7-300"},  {R"(6ES7 ?41[0-9])", "S7-400"},
      {R"(6ES7 ?21[0-9])", "S7-1200"}, {R"(6ES7 ?51[0-9])", "S7-1500"},
      {R"(6ES7 ?15[0-9])", "ET 200"},
  };
  // The lazy tail of 8 to 14 characters keeps padding out of the order number. In "6ES7
  // 315-2EH14-0AB0 " the family part takes "6ES7 315", the tail the 11 characters "-2EH14-0AB0",
  // and the optional space and the zero byte stay outside the capture.
  for (const auto& family : kFamilies) {
    rules.push_back(Authored(fmt::format("S7 SZL {} CPU", family[1]), {"tcp"}, plc,
                             response + R"(.+\xff\x09.{2}\x00(?:\x11|\x1c).+)" + family[0], "s",
                             "[[102]]", "",
                             {Described("AssetKey_Model", family[1], "hardware"),
                              Captured("AssetKey_HardwareVersion",
                                       response + R"(.*?\xff\x09.{2}\x00(?:\x11|\x1c).*?()" +
                                           family[0] + R"([0-9A-Z -]{8,14}?) ?\x00)",
                                       "", "hardware")}));
  }
}

// EtherNet/IP List Identity response (UDP or TCP 44818) and the CIP identity object's
// Get_Attributes_All response in SendRRData.
void AddEnipIdentityRules(std::vector<AssetRuleSpec>& rules) {
  // The model field of the rules below varies by message, but the identity layout is shared:
  // vendor at 0, device type at 2, product code at 4, revision at 6, status at 8, serial number at
  // 10 and the name with its length byte at 14.
  const HostSpec device{"src_ip", "server", "HostType_Plc", ""};
  // The identity item: type 0x0c, length, encapsulation version 1, socket address (AF_INET).
  const std::string item = R"(^\x63\x00.*?\x0c\x00.{2}\x01\x00\x00\x02.{14})";
  // The prefilter is stricter than the attribute prefix: command and .{22} make up the 24-byte
  // encapsulation header, followed by an item count of one. The attributes look for the item
  // lazily. The .{14} that ends their prefix is the rest of the 16-byte socket address after its
  // family.
  rules.push_back(Authored(
      "EtherNet/IP list identity", {"tcp", "udp"}, device,
      R"(^\x63\x00.{22}\x01\x00\x0c\x00.{2}\x01\x00\x00\x02)", "s", "[[44818]]", "",
      {Captured("AssetKey_VendorId", item + R"((.{2}))", "convert_to_hex"),
       Captured("AssetKey_DeviceType", item + R"(.{2}(.{2}))", "convert_to_hex", "hardware"),
       Captured("AssetKey_ProductCode", item + R"(.{4}(.{2}))", "convert_to_hex", "hardware"),
       Captured("AssetKey_SoftwareVersion", item + R"(.{6}(.{2}))", "format_rockwell_version"),
       Captured("AssetKey_SerialNumber", item + R"(.{10}(.{4}))", "convert_to_hex", "hardware"),
       Captured("AssetKey_Model", item + R"(.{14}([\x01-\x40][\x20-\x7e]+))",
                "convert_from_str_with_len", "hardware")}));
  // Service 0x81 is the reply to service 1, and the three zeros after it cover the reserved byte,
  // the status and the size of extra status, so error replies do not match. In the prefilter, 2 +
  // 34 = 36 bytes are the 24-byte header plus 12 bytes of handle, timeout, item count and empty
  // address item.
  const std::string identity = R"(^\x6f\x00.*?\xb2\x00.{2}\x81\x00\x00\x00)";
  rules.push_back(Authored(
      "CIP identity object", {"tcp"}, device,
      R"(^\x6f\x00.{34}\xb2\x00.{2}\x81\x00\x00\x00.{14}[\x01-\x40][\x20-\x7e])", "s", "[[44818]]",
      "",
      {Captured("AssetKey_VendorId", identity + R"((.{2}))", "convert_to_hex"),
       Captured("AssetKey_SoftwareVersion", identity + R"(.{6}(.{2}))", "format_rockwell_version"),
       Captured("AssetKey_SerialNumber", identity + R"(.{10}(.{4}))", "convert_to_hex", "hardware"),
       Captured("AssetKey_Model", identity + R"(.{14}([\x01-\x40][\x20-\x7e]+))",
                "convert_from_str_with_len", "hardware")}));
  // Product families by the product name, in either message.
  static const char* const kProducts[][3] = {
      {R"(1756-(?:L[0-9]{2}|EN[0-9]?[A-Z]{1,2}|CN[A-Z]*)[A-Z0-9/]*)", "ControlLogix",
       "Rockwell Automation"},
      {R"(1769-L[0-9]{2}[A-Z0-9/]*)", "CompactLogix", "Rockwell Automation"},
      {R"(1734-AENTR?[A-Z0-9/]*)", "POINT I/O", "Rockwell Automation"},
      {R"(PowerFlex [0-9]{3}[A-Z]*)", "PowerFlex", "Rockwell Automation"},
      {R"(PanelView Plus[ 0-9A-Za-z]*)", "PanelView", "Rockwell Automation"},
      {R"(MVI56E?-[A-Z0-9]+|MVI56 ProSoft)", "ProSoft MVI56", "ProSoft Technology"},
  };
  // The prefilter accepts the product name anywhere in the message, while the capture also wants a
  // length byte of 1 to 64 directly before it, as in 0x0a followed by "1756-L61/B". The family can
  // therefore be reported without a model. Braces inside the table's patterns stay single, because
  // fmt::format does not parse its arguments again.
  for (const auto& product : kProducts) {
    rules.push_back(Authored(
        fmt::format("EtherNet/IP product {}", product[1]), {"tcp", "udp"},
        {"src_ip", "server", "HostType_Plc", product[2]},
        fmt::format(R"(^[\x63\x6f]\x00.+{})", product[0]), "s", "[[44818]]", "",
        {Described("AssetKey_SoftwareModel", product[1]),
         Captured("AssetKey_Model",
                  fmt::format(R"(^[\x63\x6f]\x00.*?[\x01-\x40]({})[\x00-\x1f]?)", product[0]), "",
                  "hardware")}));
  }
}

// Wraps the result of Authored, which has no parameter for the EtherType. The rule comes in by
// value and goes back out, so calls can be nested inside push_back.
AssetRuleSpec WithEtherType(AssetRuleSpec rule, uint16_t etherType) {
  rule.etherType = etherType;
  return rule;
}

// PROFINET DCP Identify response (EtherType 0x8892): blocks of option, suboption, length and
// block info, in any order, found by lazy skips over the blocks before them.
void AddDcpRules(std::vector<AssetRuleSpec>& rules) {
  constexpr uint16_t kProfinet = 0x8892;
  const HostSpec device{"src_mac", "server", "HostType_Plc", ""};
  // Frame id, service and type take four bytes, and .{8} covers the transaction id, a reserved
  // field and the data length, which brings the patterns to the first block. The inline (?s-m)
  // lets the dot cross 0x0a and keeps $ from matching at inner line ends.
  const std::string start = R"(\A(?s-m)\xfe\xff\x05\x01.{8}.*?)";
  // Block lengths include the two bytes of block info. Length 6 for the device id is therefore
  // info, vendor id and device id, the last two captured as separate groups. Length 0x0e for the
  // address block is info plus three four-byte values, and the capture takes the first, the IP
  // address.
  rules.push_back(WithEtherType(
      Authored("PROFINET DCP identify response", {"eth"}, device,
               R"(^\xfe\xff\x05\x01.{8}.*\x02[\x01\x02]\x00[\x02-\xf3]\x00\x00[\x20-\x7e])", "s",
               "", "",
               {Captured("AssetKey_HostName", start + R"(\x02\x02.{2}\x00\x00([\x20-\x7e]+))"),
                Captured("AssetKey_Model", start + R"(\x02\x01.{2}\x00\x00([\x20-\x7e]+))", "",
                         "hardware"),
                Captured("AssetKey_DeviceId", start + R"(\x02\x03\x00\x06\x00\x00(.{2})(.{2}))",
                         "convert_to_hex", "hardware"),
                Captured("AssetKey_DeviceRole", start + R"(\x02\x04\x00\x04\x00\x00(.))",
                         "convert_to_hex"),
                Captured("AssetKey_IpAddress", start + R"(\x01\x02\x00\x0e\x00[\x00-\x02](.{4}))",
                         "convert_to_hex")}),
      kProfinet));
  static const char* const kVendors[][3] = {
      {R"(\x00\x2a)", "Siemens", "HostType_Plc"},
      {R"(\x00\xb0)", "Phoenix Contact", "HostType_Plc"},
      {R"(\x01\x1d)", "WAGO", "HostType_Plc"},
  };
  // The vendor id in the device id block selects the rule and fills the host's vendor. Here the
  // captures are lazy and end at zero padding, the option byte of a following block or the end of
  // the data; the model pattern also leaves trailing spaces out.
  for (const auto& vendor : kVendors) {
    rules.push_back(WithEtherType(
        Authored(fmt::format("PROFINET DCP device of {}", vendor[1]), {"eth"},
                 {"src_mac", "server", vendor[2], vendor[1]},
                 fmt::format(R"(^\xfe\xff\x05\x01.{{8}}.*\x02\x03\x00\x06\x00\x00{})", vendor[0]),
                 "s", "", "",
                 {Captured("AssetKey_HostName",
                           start + R"(\x02\x02.{2}\x00\x00([\x20-\x7e]+?)\x00*(?:\x02|\x01|$))"),
                  Captured("AssetKey_Model",
                           start + R"(\x02\x01.{2}\x00\x00([\x20-\x7e]+?) *(?:\x00|\x02|\x01|$))",
                           "", "hardware")}),
        kProfinet));
  }
}

// HTTP headers found from the status or request line by a lazy skip over the header lines.
void AddHttpHeaderRules(std::vector<AssetRuleSpec>& rules) {
  // The skip ends on a line break, so a header name has to start its line: "X-Server: a" is not
  // taken for "Server: a". The (?i:...) groups ignore case for the header name alone.
  const std::string response = R"(\A(?s-m)HTTP/1\.[01] \d{3} .*?\r\n)";
  const std::string request =
      R"(\A(?s-m)(?:GET|POST|HEAD|PUT|DELETE|OPTIONS|PROPFIND|SUBSCRIBE|NOTIFY) \S+ HTTP/1\.[01]\r\n.*?)";
  // The prefilter has no dot wildcard and so needs no flag. The Via pattern drops a leading
  // protocol version, turning "1.1 proxy" into "proxy".
  rules.push_back(Authored(
      "HTTP response headers", {"tcp"}, kServer, R"(^HTTP/1\.[01] [1-5][0-9]{2} )", "", "", "",
      {Captured("AssetKey_SoftwareModel", response + R"((?i:Server): ([^\r\n]+))"),
       Captured("AssetKey_SoftwareModel", response + R"((?i:X-Powered-By): ([^\r\n]+))"),
       Captured("AssetKey_SoftwareVersion", response + R"((?i:X-AspNet-Version): ([^\r\n]+))"),
       Captured("AssetKey_SoftwareModel", response + R"((?i:Via): (?:[0-9.]+ )?([^\r\n]+))")}));
  // This literal uses the delimiter re because the pattern contains a closing parenthesis followed
  // by a quote, which would end a plain R"(...)" too early.
  rules.push_back(Authored(
      "HTTP authentication realm", {"tcp"}, kServer,
      R"(^HTTP/1\.[01] 401 .+\r\nWWW-Authenticate: )", "si", "", "",
      {Captured(
          "AssetKey_Model",
          R"re(\A(?s-m)HTTP/1\.[01] 401 .*?\r\n(?i:WWW-Authenticate): (?:Basic|Digest) .*?realm="([^"]*)")re",
          "convert_to_printable", "hardware")}));
  // The pattern first crosses the blank line that ends the headers, so the title comes from the
  // body. The \s* on both sides trims it: "<title> Web UI </title>" yields "Web UI". Flag i lets
  // the prefilter accept <TITLE too.
  rules.push_back(Authored(
      "HTML title", {"tcp"}, kServer, R"(^HTTP/1\.[01] 200 .+<title)", "si", "", "",
      {Captured(
          "AssetKey_Model",
          R"(\A(?s-m)HTTP/1\.[01] 200 .*?\r\n\r\n.*?<(?i:title)[^>]*>\s*(.*?)\s*</(?i:title)>)",
          "convert_to_printable", "hardware")}));
  // The host capture excludes the colon, so "plc.local:8080" yields "plc.local".
  rules.push_back(Authored(
      "HTTP request headers", {"tcp"}, kClient,
      R"(^(GET|POST|HEAD|PUT|DELETE|OPTIONS|PROPFIND|SUBSCRIBE|NOTIFY) [^ ]+ HTTP/1\.[01]\r\n)", "",
      "", "",
      {Captured("AssetKey_SoftwareModel", request + R"(\r\n(?i:User-Agent): ([^\r\n]+))"),
       Captured("AssetKey_HostName", request + R"(\r\n(?i:Host): ([^\r\n:]+))")}));
  // Inside the parentheses the pattern skips items ending in "; " until one of the alternatives
  // fits. "(X11; Linux x86_64)" gives "Linux x86_64". In "(Linux; Android 10; K)" the bare "Linux"
  // has no space and word after it, so the search moves on to "Android 10".
  rules.push_back(Authored(
      "HTTP client operating system", {"tcp"}, kClient,
      R"(^(GET|POST|HEAD|PUT) [^ ]+ HTTP/1\.[01]\r\n.+User-Agent: [^\r\n]+\()", "si", "", "",
      {Captured(
          "AssetKey_Os",
          request +
              R"(\r\n(?i:User-Agent): [^\r\n]*?\((?:[^)\r\n]*?; )*?(Windows NT [0-9.]+|Windows Phone [0-9.]+|(?:Intel |PPC )?Mac OS X [0-9_.]+|Android [0-9.]+|CPU (?:iPhone )?OS [0-9_]+|CrOS [a-z0-9_]+ [0-9.]+|Linux [a-z0-9_]+|FreeBSD [a-z0-9_]+))")}));
}

// DHCP options: the fixed BOOTP header skipped, then a lazy skip through the options.
void AddDhcpOptionRules(std::vector<AssetRuleSpec>& rules) {
  const HostSpec client{"src_ip", "client", "", ""};
  const std::string options = R"(\A(?s-m).{236}\x63\x82\x53\x63.*?)";
  // The lazy skip advances by bytes and does not walk the options by length, so the length ranges
  // and character classes after each code narrow where a match can start. Client id length 7 is
  // one byte of hardware type and the six-byte MAC. For option 0x51 the flags and two result bytes
  // are passed over before the name. The prefilter's 3 + 233 bytes equal the 236 skipped in
  // `options`.
  rules.push_back(Authored(
      "DHCP client options", {"udp"}, client, R"(^\x01\x01\x06.{233}\x63\x82\x53\x63)", "s", "",
      "[[67]]",
      {Captured("AssetKey_HostName", options + R"(\x0c([\x01-\x3f][A-Za-z0-9][\x21-\x7e]*))",
                "convert_from_str_with_len"),
       Captured("AssetKey_SoftwareModel", options + R"(\x3c([\x01-\xff][\x20-\x7e]+))",
                "convert_from_str_with_len"),
       Captured("AssetKey_ClientId", options + R"(\x3d\x07\x01(.{6}))", "convert_to_hex"),
       Captured("AssetKey_HostName",
                options + R"(\x51[\x04-\xff][\x00-\x0f].{2}([A-Za-z0-9][A-Za-z0-9.-]+))"),
       Captured("AssetKey_DhcpParameterList",
                options + R"(\x37[\x01-\x40]([\x01-\xfe]+?)(?:\x39|\x3c|\x3d|\x0c|\x51|\xff))",
                "convert_to_hex")}));
  // The last two attributes read fixed BOOTP fields, not options. 3 + 41 = 44 is the offset of the
  // server name, 64 bytes long, and 3 + 105 = 108 that of the boot file, 128 bytes long. The
  // limits of 63 and 127 characters leave room for the zero byte, and an empty field does not
  // match.
  rules.push_back(Authored(
      "DHCP server options", {"udp"}, {"src_ip", "server", "HostType_Server", ""},
      R"(^\x02\x01\x06.{233}\x63\x82\x53\x63)", "s", "[[67]]", "",
      {Captured("AssetKey_DomainName", options + R"(\x0f([\x01-\x3f][\x21-\x7e]+))",
                "convert_from_str_with_len"),
       Captured("AssetKey_HostName", R"(\A(?s-m)\x02\x01\x06.{41}([\x21-\x7e]{1,63})\x00)"),
       Captured("AssetKey_BootFile", R"(\A(?s-m)\x02\x01\x06.{105}([\x21-\x7e]{1,127})\x00)")}));
}

// Banners, each product one of many literal names, with the version that follows it.
void AddBannerAlternativeRules(std::vector<AssetRuleSpec>& rules) {
  // The pieces are joined as text: start, products, version. `products` is a bare alternation, so
  // it must be put in a group before joining, or the bars would split the whole pattern.
  struct Service {
    const char* message;
    const char* prefilter;
    const char* ports;
    const char* start;  // from the start of the payload to the products
    const char* products;
    const char* version;  // after the product name
  };
  static const Service kServices[] = {
      {"FTP server", R"(^220[ -])", "[[21], [2121]]", R"(\A(?s-m)220[ -].*?)",
       "ProFTPD|vsFTPd|Pure-FTPd|FileZilla Server|Microsoft FTP Service|Serv-U FTP Server|"
       "wu-ftpd|glFTPd|WAR-FTPD|Gene6 FTP Server|Titan FTP Server|CrushFTP|Cerberus FTP Server|"
       "VxWorks FTP server|WS_FTP Server|bftpd|MikroTik FTP server|FreeBSD FTP server|"
       "GNU inetutils FTP server|Xlight FTP Server|Wing FTP Server",
       R"([ (]*(?:version |v|V)?([0-9][0-9a-z.]*))"},
      {"SMTP server", R"(^220[ -])", "[[25], [465], [587]]", R"(\A(?s-m)220[ -][^\r\n]*?)",
       "ESMTP Postfix|ESMTP Exim|ESMTP Sendmail|Microsoft ESMTP MAIL Service|qmail|"
       "Microsoft Exchange|MDaemon|hMailServer|Zimbra|IceWarp|Haraka|OpenSMTPD|Kerio Connect|"
       "XMail|Lotus Domino|CommuniGate Pro|Courier|Smail|ArGoSoft Mail Server|MailEnable",
       R"([ /(]*(?:Version: |version |v)?([0-9][0-9a-z.#]*))"},
      {"SSH server", R"(^SSH-[12]\.[0-9]+-)", "", R"(\A(?s-m)SSH-(?:2\.0|1\.99|1\.5)-)",
       "OpenSSH|dropbear|libssh|Cisco|ROSSSH|HUAWEI|RomSShell|APACHE-SSHD|WeOnlyDo|Serv-U|"
       "mod_sftp|paramiko|Go|AsyncSSH|Sun_SSH|CrushFTPSSHD|lancom|Comware|ConfD|FortiSSH|"
       "NetScreen|Twisted|SSHD-CORE|mpSSH",
       R"([_-]?([0-9][0-9a-z.]*))"},
      {"POP3 server", R"(^\+OK )", "[[110], [995]]", R"(\A(?s-m)\+OK .*?)",
       "Dovecot|Courier|Cyrus|Qpopper|UW POP3|Microsoft Exchange|MDaemon|Zimbra|"
       "POP server ready|POP3 server ready|hMailServer|Kerio Connect|IceWarp|Lotus Notes",
       R"([ (]*(?:version |v)?([0-9][0-9a-z.]*))"},
      {"IMAP server", R"(^\* OK )", "[[143], [993]]",
       R"(\A(?s-m)\* OK (?:\[CAPABILITY [^\]]*\] )?.*?)",
       "Dovecot|Courier-IMAP|Cyrus IMAP|IMAP4rev1 Server|Microsoft Exchange|Zimbra|UW IMAP|"
       "IMAP4Rev1 Server|MDaemon|hMailServer|Kerio Connect|IceWarp|Lotus Domino|Gimap",
       R"([ (]*(?:Version |version |v)?([0-9][0-9a-z.]*))"},
      {"Telnet banner", R"([\r\n](login|Username|User Name|Password): ?$)", "[[23], [2323]]",
       R"(\A(?s-m).*?)",
       "BusyBox|MikroTik|User Access Verification|Microsoft Telnet Service|Debian GNU/Linux|"
       "Ubuntu|Red Hat Enterprise Linux|CentOS|VxWorks|Moxa|Lantronix|Hirschmann|SCALANCE|"
       "RUGGEDCOM|WAGO|Cisco|HP JetDirect|ZyXEL|Huawei",
       R"([ v]*([0-9][0-9a-z.]*))"},
  };
  // Reads the comment after the OpenSSH version in two groups: "SSH-2.0-OpenSSH_8.9p1
  // Ubuntu-3ubuntu0.1" gives "Ubuntu" and "3ubuntu0.1". The general SSH rule in the table can
  // match the same banner and supplies product and version.
  AssetRuleSpec ssh = Authored(
      "SSH server distribution", {"tcp"}, kServer, R"(^SSH-[12]\.[0-9]+-OpenSSH_[^ \r\n]+ )", "s",
      "", "",
      {Captured(
          "AssetKey_Os",
          R"(\A(?s-m)SSH-(?:2\.0|1\.99)-OpenSSH_[0-9a-z.]+ +(Ubuntu|Debian|Raspbian|FreeBSD|NetBSD|RHEL|CentOS|Fedora|SUSE|Alpine|Gentoo|Arch|Photon|Wind River)[- ]?(.*?)\r?\n)")});
  rules.push_back(std::move(ssh));
  // The product list is a capturing group in the first attribute and a non-capturing one in the
  // second, which leaves the version as the sole capture there. "220 ProFTPD 1.3.5 Server" gives
  // "ProFTPD" and "1.3.5". A banner with no number after the product still reports the product.
  for (const Service& service : kServices) {
    const std::string products = fmt::format("({})", service.products);
    rules.push_back(Authored(
        service.message, {"tcp"}, kServer, service.prefilter, "s", service.ports, "",
        {Captured("AssetKey_SoftwareModel", std::string(service.start) + products),
         Captured("AssetKey_SoftwareVersion",
                  std::string(service.start) + "(?:" + service.products + ")" + service.version)}));
  }
}

}  // namespace

// Appends 55 rules behind whatever `rules` already holds and clears nothing, so a second call
// would add them again. The families share no state; the order of the calls sets only the position
// of their rules in the vector.
void AddAuthoredRules(std::vector<AssetRuleSpec>& rules) {
  AddSmb1SessionRules(rules);
  AddNtlmsspRules(rules);
  AddSmb2Rules(rules);
  AddMmsRules(rules);
  AddS7SzlRules(rules);
  AddEnipIdentityRules(rules);
  AddDcpRules(rules);
  AddHttpHeaderRules(rules);
  AddDhcpOptionRules(rules);
  AddBannerAlternativeRules(rules);
}

}  // namespace asset_discovery::bench

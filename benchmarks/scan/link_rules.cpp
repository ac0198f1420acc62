/*
 * Builds detection rules for link-layer protocols and IP payloads and appends them to the caller's
 * vector. Each family function makes specs with ProtocolRule, which names a protocol, or
 * PatternRule, which describes a host, then adds attributes with Captured or Described. Where a
 * rule sets an EtherType, an IP protocol number or an LLC header, its pattern starts at the bytes
 * after that header, so the two must be changed together. Tables hold the variants that differ
 * only in text, vendor, host type or number.
 */
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <vector>

#include "rule_families.h"

namespace asset_discovery::bench {
namespace {

constexpr uint16_t kEtherTypeArp = 0x0806;
constexpr uint16_t kEtherTypeIpv6 = 0x86DD;
constexpr uint16_t kEtherTypeLacp = 0x8809;
constexpr uint16_t kEtherTypeProfinet = 0x8892;
constexpr uint16_t kEtherTypeEapol = 0x888E;
constexpr uint16_t kEtherTypeEthercat = 0x88A4;
constexpr uint16_t kEtherTypePowerlink = 0x88AB;
constexpr uint16_t kEtherTypeMrp = 0x88E3;
constexpr uint16_t kEtherTypePtp = 0x88F7;

// Takes the rule by value, so a temporary or a moved spec can be passed straight through to
// push_back.
AssetRuleSpec WithEtherType(AssetRuleSpec rule, uint16_t etherType) {
  rule.etherType = etherType;
  return rule;
}

// The start of a DCP Identify response and the blocks before the one a pattern looks for.
constexpr const char* kDcpIdentifyResponse = "^\\xfe\\xff\\x05\\x01.{6}.*";

// The first payload bytes are the frame ID: 0xfefc to 0xfeff is DCP, while a first byte of 0x80 to
// 0xbf is cyclic real-time data, so the two protocol rules cannot both match a frame. The "s" flag
// lets "." match 0x0a too, which binary fields may hold.
void AddProfinetRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(WithEtherType(
      ProtocolRule("profinet_dcp", {"eth"}, "^\\xfe[\\xfc-\\xff][\\x03-\\x06][\\x00\\x01]", "s"),
      kEtherTypeProfinet));
  rules.push_back(WithEtherType(ProtocolRule("profinet_rt", {"eth"}, "^[\\x80-\\xbf]", "s"),
                                kEtherTypeProfinet));
  const HostSpec device{"src_mac", "server", "HostType_Plc", ""};
  // A DCP block is option, suboption, a two-byte length and, in a response, two bytes of block
  // info that the length counts. Option 2, suboption 2 is the station name, and the smallest
  // length, 3, stands for the block info and one character.
  AssetRuleSpec station = PatternRule(
      "PROFINET name of station", {"eth"}, device,
      fmt::format("{}\\x02\\x02\\x00[\\x03-\\xf3]\\x00\\x00[a-z0-9]", kDcpIdentifyResponse), "s");
  station.assets.push_back(
      Captured("AssetKey_HostName", "\\x02\\x02\\x00[\\x03-\\xf3]\\x00\\x00([a-z0-9.-]{1,240})"));
  // Suboption 3 is the device identity: its length of 6 is two bytes of block info plus the
  // two-byte vendor and device ids, which are captured together as hex.
  station.assets.push_back(Captured("AssetKey_HardwareVersion",
                                    "\\x02\\x03\\x00\\x06\\x00\\x00(.{4})", "convert_to_hex",
                                    "hardware"));
  rules.push_back(WithEtherType(std::move(station), kEtherTypeProfinet));

  // Columns are the text the device reports, the vendor and the host type; the host spec below
  // takes the last two in the opposite order.
  static const char* const kStationTypes[][3] = {
      {"S7-1500", "Siemens", "HostType_Plc"},
      {"S7-1200", "Siemens", "HostType_Plc"},
      {"S7-300", "Siemens", "HostType_Plc"},
      {"S7-400", "Siemens", "HostType_Plc"},
      {"ET200", "Siemens", "HostType_Plc"},
      {"SCALANCE", "Siemens", "HostType_Switch"},
      {"SIMATIC HMI", "Siemens", "HostType_HmiPanel"},
      {"IM151", "Siemens", "HostType_Plc"},
      {"AXC F", "Phoenix Contact", "HostType_Plc"},
      {"WAGO", "WAGO", "HostType_Plc"},
      {"TBEN", "Turck", "HostType_Other"},
      {"CPX", "Festo", "HostType_Other"},
  };
  for (const auto& type : kStationTypes) {
    // The text has to follow the block info directly, so it must open the reported value. A device
    // reporting "ET200SP" sends length 0x09 (2 + 7), matches the "ET200" row and gets the whole
    // "ET200SP" as its model, because the capture runs on to the first unprintable byte.
    AssetRuleSpec rule = PatternRule(fmt::format("PROFINET device {}", type[0]), {"eth"},
                                     {"src_mac", "server", type[2], type[1]},
                                     fmt::format("{}\\x02\\x01\\x00[\\x03-\\xff]\\x00\\x00{}",
                                                 kDcpIdentifyResponse, RegexEscape(type[0])),
                                     "s");
    rule.assets.push_back(Captured(
        "AssetKey_Model", "\\x02\\x01\\x00[\\x03-\\xff]\\x00\\x00([ -~]{1,64})", "", "hardware"));
    rules.push_back(WithEtherType(std::move(rule), kEtherTypeProfinet));
  }
}

// Each pattern fixes the constant bytes at the start of its protocol's header. ARP, for instance,
// must have hardware type 1, protocol 0x0800, address sizes 6 and 4, and operation 1 (request) or
// 2 (reply).
void AddOtherEtherTypeRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(WithEtherType(
      ProtocolRule("arp", {"eth"}, "^\\x00\\x01\\x08\\x00\\x06\\x04\\x00[\\x01\\x02]", "s"),
      kEtherTypeArp));
  // The EtherCAT type sits in the upper four bits of the second byte, so 0x10 to 0x1f means type 1
  // with any upper length bits.
  rules.push_back(
      WithEtherType(ProtocolRule("ethercat", {"eth"}, "^.[\\x10-\\x1f]", "s"), kEtherTypeEthercat));
  rules.push_back(WithEtherType(ProtocolRule("powerlink", {"eth"}, "^[\\x01-\\x06]", "s"),
                                kEtherTypePowerlink));
  rules.push_back(
      WithEtherType(ProtocolRule("mrp", {"eth"}, "^\\x00\\x01\\x02", "s"), kEtherTypeMrp));
  rules.push_back(
      WithEtherType(ProtocolRule("ptp", {"eth"}, "^[\\x00-\\x0f][\\x02]", "s"), kEtherTypePtp));
  // Subtype 1, version 1, then the actor block: type 1 with its fixed length of 0x14, or 20 bytes.
  rules.push_back(
      WithEtherType(ProtocolRule("lacp", {"eth"}, "^\\x01\\x01\\x01\\x14", "s"), kEtherTypeLacp));

  // Reads EAPOL version 1 or 2, packet type 0 (EAP) and a two-byte length, then EAP code 2
  // (response), three bytes of identifier and length, and type 1 (identity). Only a response
  // carries the client's own name, which is why the source address is taken as the client.
  AssetRuleSpec eapol =
      PatternRule("802.1X identity", {"eth"}, {"src_mac", "client", "HostType_Workstation", ""},
                  "^[\\x01\\x02]\\x00.{2}\\x02.{3}\\x01[ -~]", "s");
  eapol.assets.push_back(
      Captured("AssetKey_DomainAndUserName", "^[\\x01\\x02]\\x00.{2}\\x02.{3}\\x01([ -~]{1,64})"));
  rules.push_back(WithEtherType(std::move(eapol), kEtherTypeEapol));

  const HostSpec ipv6Host{"src_mac", "", "", ""};
  // The IPv6 header is 40 bytes: after the first six come next header 0x3a (ICMPv6), hop limit
  // 0xff and 32 bytes of addresses. The message then starts with type 0x86 (134, router
  // advertisement) and code 0.
  AssetRuleSpec advertisement = PatternRule("IPv6 router advertisement", {"eth"},
                                            {"src_mac", "server", "HostType_Router", ""},
                                            "^\\x60.{5}\\x3a\\xff.{32}\\x86\\x00", "s");
  advertisement.assets.push_back(Described("AssetKey_SoftwareModel", "IPv6 router"));
  rules.push_back(WithEtherType(std::move(advertisement), kEtherTypeIpv6));

  AssetRuleSpec dhcpv6 =
      PatternRule("DHCPv6 vendor class", {"eth"}, ipv6Host,
                  "^\\x60.{5}\\x11.{41}\\x22\\x02\\x22.+\\x00\\x10.{6}MSFT 5\\.0", "s");
  dhcpv6.assets.push_back(Described("AssetKey_Os", "Windows"));
  rules.push_back(WithEtherType(std::move(dhcpv6), kEtherTypeIpv6));

  AssetRuleSpec ssdp = PatternRule("SSDP over IPv6", {"eth"}, ipv6Host,
                                   "^\\x60.{5}\\x11.{41}\\x07\\x6c.+\\r\\nSERVER: ", "si");
  ssdp.assets.push_back(Captured("AssetKey_SoftwareModel", "\\r\\nSERVER: ([^\\r\\n]{1,120})"));
  rules.push_back(WithEtherType(std::move(ssdp), kEtherTypeIpv6));

  AssetRuleSpec llmnr = PatternRule("LLMNR query over IPv6", {"eth"}, ipv6Host,
                                    "^\\x60.{5}\\x11.{37}\\x14\\xeb.{2}.{4}\\x00\\x00\\x01", "s");
  llmnr.assets.push_back(
      Captured("AssetKey_HostName",
               "^\\x60.{5}\\x11.{49}\\x00\\x01\\x00\\x00\\x00\\x00\\x00\\x00([\\x01-\\x3f][!-~]+)",
               "convert_from_str_with_len"));
  rules.push_back(WithEtherType(std::move(llmnr), kEtherTypeIpv6));
}

// One ping implementation, recognised by the data it puts into an echo message; the pattern starts
// at the ICMP type byte.
struct IcmpStack {
  const char* message;
  const char* pattern;
  const char* os;
  const char* hostType;
};

// Echo rules and routing protocol rules share the "ipv4" class, so each one sets ipType to the IP
// protocol number that its short pattern relies on. In the echo patterns the type is 0 (reply) or
// 8 (request), the code is 0, and six bytes cover checksum, identifier and sequence number. The
// Windows data is a to w followed by a to i, 23 + 9 = 32 bytes.
void AddIpv4Rules(std::vector<AssetRuleSpec>& rules) {
  static const IcmpStack kStacks[] = {
      {"Windows ping", "^[\\x00\\x08]\\x00.{6}abcdefghijklmnopqrstuvwabcdefghi", "Windows",
       "HostType_Workstation"},
      {"Linux ping",
       "^[\\x00\\x08]\\x00.{14}\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b",
       "Linux", "HostType_Server"},
      {"Cisco ping", "^[\\x00\\x08]\\x00.{6}(\\xab\\xcd){8}", "Cisco IOS", "HostType_Router"},
      {"Busybox ping", "^[\\x00\\x08]\\x00.{6}\\x00{56}", "BusyBox", "HostType_Other"},
  };
  for (const IcmpStack& stack : kStacks) {
    AssetRuleSpec rule = PatternRule(stack.message, {"ipv4"}, {"src_ip", "", stack.hostType, ""},
                                     stack.pattern, "s");
    // IP protocol 1 is ICMP.
    rule.ipType = 1;
    rule.assets.push_back(Described("AssetKey_Os", stack.os));
    rules.push_back(std::move(rule));
  }
  struct Routing {
    const char* stackKey;
    uint8_t protocol;
    const char* pattern;
  };
  // The patterns check little more than version and message type, so they say something only
  // together with the protocol number. VRRP packs both into one byte: 0x21 is version 2, type 1
  // and 0x31 is version 3, type 1.
  static const Routing kRouting[] = {
      {"ospf", 89, "^\\x02[\\x01-\\x05]"},
      {"vrrp", 112, "^[\\x21\\x31]"},
      {"igmp", 2, "^[\\x11\\x12\\x16\\x17\\x22]"},
      {"pim", 103, "^[\\x20-\\x29]"},
      {"eigrp", 88, "^\\x02[\\x01-\\x0b]"},
      {"gre", 47, "^[\\x00\\x20\\x30]\\x00[\\x08\\x86]"},
  };
  for (const Routing& routing : kRouting) {
    AssetRuleSpec rule = ProtocolRule(routing.stackKey, {"ipv4"}, routing.pattern, "s");
    rule.ipType = routing.protocol;
    rules.push_back(std::move(rule));
  }
  // Type 1 is a hello. Version, type and a two-byte length take the first four bytes, so the four
  // captured ones are the router id, stored as hex under the hardware version key.
  AssetRuleSpec ospf = PatternRule(
      "OSPF router", {"ipv4"}, {"src_ip", "server", "HostType_Router", ""}, "^\\x02\\x01.{2}", "s");
  ospf.ipType = 89;
  ospf.assets.push_back(
      Captured("AssetKey_HardwareVersion", "^\\x02\\x01.{2}(.{4})", "convert_to_hex", "hardware"));
  rules.push_back(std::move(ospf));
}

// GOOSE: APPID, length and reserved words, then the APDU.
constexpr const char* kGooseApdu = "^.{8}\\x61[\\x81\\x82]?.{1,2}";

// The APDU prefix copes with the three usual BER length forms: one byte, 0x81 and one byte, or
// 0x82 and two bytes. For 0x61 0x82 0x01 0x10 the optional class takes 0x82 and the next two bytes
// are skipped, which leads to tag 0x80, the control block reference.
void AddGooseRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(ProtocolRule("goose", {"goose"}, fmt::format("{}\\x80", kGooseApdu), "s"));
  const HostSpec ied{"src_mac", "server", "HostType_Ied", ""};
  AssetRuleSpec reference = PatternRule("GOOSE control block", {"goose"}, ied,
                                        "\\x80[\\x01-\\x7f][A-Za-z0-9_]{1,64}/LLN0\\$GO\\$", "s");
  // Lower-case letters are enough here because the engine compiles attribute patterns caseless;
  // the rule's own pattern has no "i" flag and must list both cases.
  reference.assets.push_back(
      Captured("AssetKey_HostName", "\\x80[\\x01-\\x7f]([a-z0-9_]{1,64})/LLN0\\$GO\\$"));
  // Tag 0x83 is the GOOSE id, an optional field that may be absent even when the rule matches.
  reference.assets.push_back(
      Captured("AssetKey_Model", "\\x83[\\x01-\\x7f]([ -~]{1,64})", "", "hardware"));
  rules.push_back(std::move(reference));
  // Name prefix and vendor. The prefix must come right after the length byte of the reference:
  // "SEL_421CFG/LLN0$GO$gcb01" matches the "SEL_" row and gives the model "SEL_421CFG", as the
  // capture stops before the slash.
  static const char* const kIeds[][2] = {
      {"SEL_", "Schweitzer Engineering Laboratories"},
      {"REF6", "ABB"},
      {"RET6", "ABB"},
      {"REL6", "ABB"},
      {"SIPROTEC", "Siemens"},
      {"7SJ", "Siemens"},
      {"GE_", "GE Grid Solutions"},
      {"D60", "GE Grid Solutions"},
      {"P54", "Schneider Electric"},
      {"MiCOM", "Schneider Electric"},
      {"F650", "GE Grid Solutions"},
      {"GRL", "Toshiba"},
  };
  for (const auto& device : kIeds) {
    AssetRuleSpec rule = PatternRule(
        fmt::format("GOOSE publisher {}", device[0]), {"goose"},
        {"src_mac", "server", "HostType_Ied", device[1]},
        fmt::format("\\x80[\\x01-\\x7f]{}[A-Za-z0-9_]*/LLN0\\$GO\\$", RegexEscape(device[0])), "s");
    // The prefix is escaped here as well, so that it is matched as plain text inside the capture
    // group.
    rule.assets.push_back(Captured(
        "AssetKey_Model", fmt::format("\\x80[\\x01-\\x7f]({}[a-z0-9_]*)/", RegexEscape(device[0])),
        "", "hardware"));
    rules.push_back(std::move(rule));
  }
}

// One kind of system, recognised by how its LLDP system description begins.
struct LldpSystem {
  // Plain text, escaped before it goes into the pattern.
  const char* token;
  // Used in the rule's message and as the reported software model, so it is the wording users of
  // the rules see.
  const char* description;
  const char* hostType;
  const char* version;  // a pattern with one capture group, or empty
};

// An LLDP field header is seven bits of type and nine bits of length, so the first byte is the
// type doubled, plus the top length bit. Chassis id (type 1) is thus 0x02 and system name (type 5)
// is 0x0a.
void AddLldpRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(ProtocolRule("lldp", {"lldp"}, "^\\x02[\\x02-\\xff][\\x01-\\x07]", "s"));
  const HostSpec bridge{"src_mac", "", "HostType_Switch", ""};
  AssetRuleSpec name =
      PatternRule("LLDP system name", {"lldp"}, bridge, "\\x0a[\\x01-\\xff][!-~]", "s");
  // The group begins at the length byte, not at the text, as in the other captures here that use
  // convert_from_str_with_len.
  name.assets.push_back(
      Captured("AssetKey_HostName", "\\x0a([\\x01-\\xff][ -~]+)", "convert_from_str_with_len"));
  rules.push_back(std::move(name));
  static const LldpSystem kSystems[] = {
      {"Cisco IOS Software", "Cisco IOS", "HostType_Switch", "Version ([0-9A-Za-z.()]+)"},
      {"Siemens, SIMATIC NET, SCALANCE", "SCALANCE", "HostType_Switch", "SCALANCE ([A-Z0-9-]+)"},
      {"Siemens, SIMATIC S7", "SIMATIC S7", "HostType_Plc", "(6ES7 [0-9A-Z -]{12,16})"},
      {"Siemens, SIMATIC, ET200", "ET 200", "HostType_Plc", "(6ES7 [0-9A-Z -]{12,16})"},
      {"Hirschmann", "Hirschmann", "HostType_Switch", "(?:HiOS|L2[EP])-([0-9.]+)"},
      {"RUGGEDCOM", "RUGGEDCOM", "HostType_Switch", "ROS[ -]v?([0-9.]+)"},
      {"ProCurve", "HPE ProCurve", "HostType_Switch", "revision ([A-Z0-9.]+)"},
      {"Juniper Networks", "Junos", "HostType_Switch", "JUNOS ([0-9A-Z.-]+)"},
      {"MOXA", "Moxa", "HostType_Switch", "(EDS-[0-9A-Z-]+)"},
      {"Phoenix Contact", "Phoenix Contact", "HostType_Switch", "(FL SWITCH [A-Z0-9 -]+)"},
      {"Linux", "Linux", "HostType_Server", "Linux [^ ]+ ([0-9][^ ]*)"},
      {"Microsoft Windows", "Windows", "HostType_Workstation", ""},
      {"ArubaOS", "ArubaOS", "HostType_WiFi", "Version ([0-9.]+)"},
      {"Arista Networks EOS", "Arista EOS", "HostType_Switch", "EOS version ([0-9.A-Z]+)"},
      {"Huawei Versatile Routing Platform", "Huawei VRP", "HostType_Router", "Version ([0-9.]+)"},
      {"Brocade", "Brocade", "HostType_Switch", ""},
      {"ExtremeXOS", "ExtremeXOS", "HostType_Switch", "version ([0-9.]+)"},
      {"Allied Telesis", "Allied Telesis", "HostType_Switch", ""},
      {"Westermo", "Westermo", "HostType_Router", "WeOS ([0-9.]+)"},
      {"Stratix", "Allen-Bradley Stratix", "HostType_Switch", "Version ([0-9.]+)"},
      {"ConneXium", "Schneider Electric ConneXium", "HostType_Switch", ""},
      {"Belden", "Belden", "HostType_Switch", ""},
  };
  for (const LldpSystem& system : kSystems) {
    // System description is type 6, hence 0x0c, or 0x0d once it is 256 bytes or longer; the "." is
    // the low length byte. The token must therefore open the description. A text "Cisco IOS
    // Software, Version 15.2(4)E7, RELEASE" gives the version "15.2(4)E7", as the class ends at
    // the comma.
    AssetRuleSpec rule =
        PatternRule(fmt::format("LLDP system {}", system.description), {"lldp"},
                    {"src_mac", "", system.hostType, ""},
                    fmt::format("[\\x0c\\x0d].{}", RegexEscape(system.token)), "s");
    rule.assets.push_back(Described("AssetKey_SoftwareModel", system.description));
    // Without a version pattern there is no group to capture, so the rule reports the system name
    // alone.
    if (*system.version != '\0') {
      rule.assets.push_back(Captured("AssetKey_SoftwareVersion", system.version));
    }
    rules.push_back(std::move(rule));
  }
}

// SNAP header with Cisco's OUI.
constexpr const char* kCiscoSnap = "^\\x00\\x00\\x0c";

// The SNAP protocol id after the OUI tells the three protocols apart: 0x2000 is CDP, 0x2003 is VTP
// and 0x2004 is DTP. The byte after it is the protocol's version.
void AddCdpRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(
      ProtocolRule("cdp", {"cdp"}, fmt::format("{}\\x20\\x00[\\x01\\x02]", kCiscoSnap), "s"));
  rules.push_back(
      ProtocolRule("vtp", {"cdp"}, fmt::format("{}\\x20\\x03[\\x01-\\x03]", kCiscoSnap), "s"));
  rules.push_back(ProtocolRule("dtp", {"cdp"}, fmt::format("{}\\x20\\x04\\x01", kCiscoSnap), "s"));
  const HostSpec device{"src_mac", "", "HostType_NetworkDevice", "Cisco"};
  // The doubled braces come out of fmt::format as ".{3}", which skips the time to live and the
  // two-byte checksum. Type 0x0001 must follow at once, so the device id has to be the first field
  // of the message.
  AssetRuleSpec id =
      PatternRule("CDP device id", {"cdp"}, device,
                  fmt::format("{}\\x20\\x00[\\x01\\x02].{{3}}\\x00\\x01", kCiscoSnap), "s");
  // This pattern does not pass through fmt::format, so its braces are single and the SNAP bytes
  // are written out. The extra ".{2}" skips the field's length.
  id.assets.push_back(
      Captured("AssetKey_HostName",
               "^\\x00\\x00\\x0c\\x20\\x00[\\x01\\x02].{3}\\x00\\x01.{2}([ -~]{1,250})"));
  id.assets.push_back(Captured("AssetKey_SoftwareVersion", "Version ([0-9A-Za-z.()]+)"));
  rules.push_back(std::move(id));
  static const char* const kPlatforms[][2] = {
      {"cisco WS-C", "HostType_Switch"}, {"cisco C9", "HostType_Switch"},
      {"cisco N9K", "HostType_Switch"},  {"cisco ISR", "HostType_Router"},
      {"cisco AIR-", "HostType_WiFi"},   {"Cisco IP Phone", "HostType_Other"},
      {"cisco IE-", "HostType_Switch"},  {"cisco ASA", "HostType_Firewall"},
  };
  // Field type 0x0006 is the platform; the high length byte is 0 and the "." is the low one. For
  // "cisco WS-C2960X-24TS-L" the "cisco WS-C" row matches, and the model is the whole text, since
  // up to 60 printable characters may follow the prefix.
  for (const auto& platform : kPlatforms) {
    AssetRuleSpec rule = PatternRule(
        fmt::format("CDP platform {}", platform[0]), {"cdp"}, {"src_mac", "", platform[1], "Cisco"},
        fmt::format("\\x00\\x06\\x00.{}", RegexEscape(platform[0])), "s");
    rule.assets.push_back(
        Captured("AssetKey_Model",
                 fmt::format("\\x00\\x06\\x00.({}[ -~]{{0,60}})", RegexEscape(platform[0])), "",
                 "hardware"));
    rules.push_back(std::move(rule));
  }
  // Code 1 is a summary advertisement. The byte after the code is skipped, then comes the domain
  // length, 1 to 32, so an empty domain does not match. The capture starts at that length byte and
  // ends at the zero padding of the name.
  AssetRuleSpec vtp =
      PatternRule("VTP management domain", {"cdp"}, {"src_mac", "", "HostType_Switch", "Cisco"},
                  fmt::format("{}\\x20\\x03[\\x01-\\x03]\\x01.[\\x01-\\x20]", kCiscoSnap), "s");
  vtp.assets.push_back(Captured("AssetKey_DomainAndUserName",
                                "^\\x00\\x00\\x0c\\x20\\x03[\\x01-\\x03]\\x01.(.[ -~]*)",
                                "convert_from_str_with_len"));
  rules.push_back(std::move(vtp));
}

void AddLlcRules(std::vector<AssetRuleSpec>& rules) {
  AssetRuleSpec stp =
      PatternRule("Spanning tree bridge", {"llc"}, {"src_mac", "", "HostType_Switch", ""},
                  "^\\x00\\x00[\\x00\\x02\\x03]", "s");
  // Both service access points are 0x42, which is spanning tree, and 0x03 is the control byte of
  // an unnumbered frame. The pattern starts after these three bytes.
  stp.llcHeader = "0x424203";
  // After protocol id and version, ".{2}" skips the BPDU type and flags; the groups are the root's
  // two-byte priority and its six-byte address. This names the root of the tree, which need not be
  // the bridge that sent the frame.
  AttributeSpec bridge = Captured("AssetKey_SoftwareModel",
                                  "^\\x00\\x00[\\x00\\x02\\x03].{2}(.{2})(.{6})", "convert_to_hex");
  // The two groups fill {0} and {1} in order, so the number of groups and placeholders has to stay
  // equal.
  bridge.paramLoc = "Spanning tree root bridge {0}:{1}";
  stp.assets.push_back(std::move(bridge));
  rules.push_back(std::move(stp));

  // BPDU type 0 is a configuration, 2 a rapid or multiple spanning tree one, and 0x80 a topology
  // change notice.
  AssetRuleSpec stpProtocol =
      ProtocolRule("stp", {"llc"}, "^\\x00\\x00[\\x00\\x02\\x03][\\x00\\x02\\x80]", "s");
  stpProtocol.llcHeader = "0x424203";
  rules.push_back(std::move(stpProtocol));

  struct Iso {
    const char* stackKey;
    const char* pattern;
    const char* llcHeader;
  };
  // ES-IS and IS-IS share an LLC header and differ in the first payload byte, 0x82 against 0x83.
  // The 0xAAAA03 header means SNAP, so the "pvst" pattern begins with the OUI and then the
  // protocol id 0x010b.
  static const Iso kIso[] = {
      {"esis", "^\\x82[\\x09-\\xff]\\x01", "0xFEFE03"},
      {"isis", "^\\x83[\\x14-\\x1b]\\x01", "0xFEFE03"},
      {"netbeui", "^[\\x0e-\\x2c]\\x00\\xff\\xef", "0xF0F003"},
      {"ipx", "^\\xff\\xff", "0xE0E003"},
      {"pvst", "^\\x00\\x00\\x0c\\x01\\x0b", "0xAAAA03"},
  };
  for (const Iso& iso : kIso) {
    AssetRuleSpec rule = ProtocolRule(iso.stackKey, {"llc"}, iso.pattern, "s");
    rule.llcHeader = iso.llcHeader;
    rules.push_back(std::move(rule));
  }
  AssetRuleSpec isis = PatternRule("IS-IS router", {"llc"}, {"src_mac", "", "HostType_Router", ""},
                                   "^\\x83[\\x14-\\x1b]\\x01.{5}[\\x0f\\x10\\x11\\x12]", "s");
  isis.llcHeader = "0xFEFE03";
  // 0x89 is field type 137, the dynamic host name; it is searched for anywhere in the message,
  // because the fields before it vary.
  isis.assets.push_back(
      Captured("AssetKey_HostName", "\\x89([\\x01-\\xff][!-~]+)", "convert_from_str_with_len"));
  rules.push_back(std::move(isis));
}

}  // namespace

// Appends the families in this order and leaves the rules already in the vector untouched.
void AddLinkRules(std::vector<AssetRuleSpec>& rules) {
  AddProfinetRules(rules);
  AddOtherEtherTypeRules(rules);
  AddIpv4Rules(rules);
  AddGooseRules(rules);
  AddLldpRules(rules);
  AddCdpRules(rules);
  AddLlcRules(rules);
}

}  // namespace asset_discovery::bench

#include <fmt/format.h>

#include <string>
#include <vector>

#include "rule_families.h"

namespace asset_discovery::bench {
namespace {

// The start of an SNMP v1, v2c or v3 message.
constexpr const char* kSnmpMessage = "^\\x30.{1,3}\\x02\\x01[\\x00\\x01\\x03]";
// The DHCP magic cookie.
constexpr const char* kDhcpCookie = "\\x63\\x82\\x53\\x63";

struct SnmpSystem {
  const char* token;
  const char* description;
  const char* version;  // a pattern with one capture group, or empty
  const char* hostType;
};

void AddSnmpRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(ProtocolRule("snmp", {"udp"}, kSnmpMessage, "s", "[[161], [162]]"));
  static const SnmpSystem kSystems[] = {
      {"Cisco IOS Software", "Cisco IOS", "Version ([0-9A-Za-z.()]+)", "HostType_Router"},
      {"Cisco Adaptive Security Appliance", "Cisco ASA", "Version ([0-9.()]+)",
       "HostType_Firewall"},
      {"Juniper Networks", "Junos", "JUNOS ([0-9A-Z.-]+)", "HostType_Router"},
      {"Hirschmann", "Hirschmann HiOS", "(?:HiOS|L2[EP])-([0-9.]+)", "HostType_Switch"},
      {"SCALANCE X", "SCALANCE X", "SCALANCE (X[0-9A-Z-]+)", "HostType_Switch"},
      {"RUGGEDCOM", "RUGGEDCOM ROS", "ROS[ -]v?([0-9.]+)", "HostType_Switch"},
      {"Siemens, SIMATIC", "SIMATIC", "(6ES7 ?[0-9]{3}-[0-9A-Z]{5}-[0-9A-Z]{4})", "HostType_Plc"},
      {"MOXA", "Moxa", "(EDS-[0-9A-Z-]+|NPort [0-9A-Z-]+)", "HostType_Switch"},
      {"Lantronix", "Lantronix", "Lantronix ([A-Z0-9-]+)", "HostType_Gateway"},
      {"HP ETHERNET MULTI-ENVIRONMENT", "HP JetDirect", "ROM ([A-Z0-9.]+)", "HostType_Printer"},
      {"Linux ", "Linux", "Linux [^ ]+ ([0-9][^ ]*)", "HostType_Server"},
      {"Software: Windows", "Windows", "Windows Version ([0-9.]+)", "HostType_Workstation"},
      {"ProCurve", "HPE ProCurve", "revision ([A-Z0-9.]+)", "HostType_Switch"},
      {"ArubaOS", "ArubaOS", "Version ([0-9.]+)", "HostType_WiFi"},
      {"APC Web/SNMP Management Card", "APC Network Management Card", "AOS v([0-9.]+)",
       "HostType_UPS"},
      {"Schneider Electric", "Schneider Electric", "(BMX [A-Z0-9]+|TSX [A-Z0-9]+)", "HostType_Plc"},
      {"Phoenix Contact", "Phoenix Contact", "(FL SWITCH [A-Z0-9 -]+)", "HostType_Switch"},
      {"WAGO", "WAGO", "(750-[0-9]{3,4})", "HostType_Plc"},
      {"Net-SNMP", "Net-SNMP", "", "HostType_Server"},
      {"FortiGate", "FortiOS", "v([0-9.]+),build", "HostType_Firewall"},
      {"Brother NC-", "Brother", "(NC-[0-9a-z]+)", "HostType_Printer"},
      {"RICOH", "RICOH", "RICOH ([A-Za-z0-9 ]+)", "HostType_Printer"},
      {"AXIS", "Axis", "AXIS ([A-Z0-9-]+)", "HostType_NetworkCamera"},
      {"Hikvision", "Hikvision", "(DS-[0-9A-Z-]+)", "HostType_NetworkCamera"},
  };
  for (const SnmpSystem& system : kSystems) {
    const std::string token = RegexEscape(system.token);
    AssetRuleSpec rule =
        PatternRule(fmt::format("SNMP system {}", system.description), {"udp"},
                    {"src_ip", "server", system.hostType, ""},
                    fmt::format("{}.+\\x2b\\x06\\x01\\x02\\x01\\x01\\x01\\x00\\x04.{{1,3}}{}",
                                kSnmpMessage, token),
                    "s");
    rule.srcPorts = "[[161]]";
    rule.assets.push_back(Described("AssetKey_SoftwareModel", system.description));
    if (*system.version != '\0') {
      rule.assets.push_back(Captured("AssetKey_SoftwareVersion", system.version));
    }
    rules.push_back(std::move(rule));
  }
  AssetRuleSpec name = PatternRule(
      "SNMP system name", {"udp"}, {"src_ip", "server", "HostType_NetworkDevice", ""},
      fmt::format("{}.+\\x2b\\x06\\x01\\x02\\x01\\x01\\x05\\x00\\x04", kSnmpMessage), "s");
  name.srcPorts = "[[161]]";
  name.assets.push_back(Captured("AssetKey_HostName",
                                 "\\x2b\\x06\\x01\\x02\\x01\\x01\\x05\\x00\\x04(.[ -~]*)",
                                 "convert_from_str_with_len"));
  rules.push_back(std::move(name));
}

struct DhcpVendorClass {
  const char* pattern;
  const char* description;
  const char* key;
};

void AddDhcpRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(ProtocolRule(
      "dhcp", {"udp"}, fmt::format("{}\\x35\\x01[\\x01-\\x08]", kDhcpCookie), "s", "[[67], [68]]"));
  const HostSpec client{"src_ip", "client", "", ""};
  AssetRuleSpec hostName =
      PatternRule("DHCP client host name", {"udp"}, client,
                  fmt::format("{}.*\\x0c[\\x01-\\x3f][!-~]", kDhcpCookie), "s");
  hostName.dstPorts = "[[67]]";
  hostName.assets.push_back(Captured("AssetKey_HostName",
                                     "\\x63\\x82\\x53\\x63.*?\\x0c([\\x01-\\x3f][!-~]+)",
                                     "convert_from_str_with_len"));
  rules.push_back(std::move(hostName));

  AssetRuleSpec pdu = PatternRule("DHCP request options", {"udp"}, client,
                                  fmt::format("{}\\x35\\x01[\\x01\\x03]", kDhcpCookie), "s");
  pdu.dstPorts = "[[67]]";
  pdu.assets.push_back(
      Captured("AssetKey_DhcpPdu", "\\x63\\x82\\x53\\x63(.{1,312})", "convert_to_hex"));
  rules.push_back(std::move(pdu));

  static const DhcpVendorClass kClasses[] = {
      {"MSFT 5\\.0", "Windows", "AssetKey_Os"},
      {"MSFT 98", "Windows 98", "AssetKey_Os"},
      {"udhcp [0-9.]+", "BusyBox udhcpc", "AssetKey_SoftwareModel"},
      {"dhcpcd-[0-9.]+", "dhcpcd", "AssetKey_SoftwareModel"},
      {"android-dhcp-[0-9]+", "Android", "AssetKey_Os"},
      {"Cisco Systems, Inc\\.", "Cisco", "AssetKey_SoftwareVendor"},
      {"SIEMENS", "Siemens", "AssetKey_SoftwareVendor"},
      {"Rockwell", "Rockwell Automation", "AssetKey_SoftwareVendor"},
      {"PXEClient:Arch:[0-9]{5}", "PXE boot client", "AssetKey_SoftwareModel"},
      {"Linux [0-9]+\\.[0-9]+", "Linux", "AssetKey_Os"},
      {"HP LaserJet", "HP printer", "AssetKey_SoftwareModel"},
      {"Polycom-", "Polycom phone", "AssetKey_SoftwareModel"},
  };
  for (const DhcpVendorClass& vendorClass : kClasses) {
    AssetRuleSpec rule =
        PatternRule(fmt::format("DHCP vendor class {}", vendorClass.description), {"udp"}, client,
                    fmt::format("{}.*\\x3c[\\x01-\\x7f]{}", kDhcpCookie, vendorClass.pattern), "s");
    rule.dstPorts = "[[67]]";
    rule.assets.push_back(Described(vendorClass.key, vendorClass.description));
    rule.assets.push_back(Captured("AssetKey_SoftwareModel",
                                   fmt::format("\\x3c[\\x01-\\x7f]({}[ -~]*)", vendorClass.pattern),
                                   "convert_to_printable"));
    rules.push_back(std::move(rule));
  }
}

void AddSsdpRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(ProtocolRule("ssdp", {"udp"},
                               "^(NOTIFY \\* HTTP/1\\.1|M-SEARCH \\* HTTP/1\\.1|HTTP/1\\.1 200 OK)",
                               "", "[[1900]]"));
  const HostSpec device{"src_ip", "server", "", ""};
  AssetRuleSpec server = PatternRule("SSDP server", {"udp"}, device, "\\r\\nSERVER: ", "i");
  server.srcPorts = "[[1900]]";
  server.dstPorts = "[[1900]]";
  server.assets.push_back(Captured("AssetKey_SoftwareModel", "\\r\\nSERVER: ([^\\r\\n]{1,120})"));
  rules.push_back(std::move(server));

  AssetRuleSpec deviceType = PatternRule("UPnP device type", {"udp"}, device,
                                         "urn:schemas-upnp-org:device:[A-Za-z]+:", "i");
  deviceType.assets.push_back(
      Captured("AssetKey_Model", "urn:schemas-upnp-org:device:([A-Za-z]+):", "", "hardware"));
  rules.push_back(std::move(deviceType));

  static const char* const kSystems[][2] = {
      {"Microsoft-Windows/", "Windows"}, {"Linux/", "Linux"},       {"Darwin/", "macOS"},
      {"Android/", "Android"},           {"FreeRTOS/", "FreeRTOS"}, {"POSIX", "POSIX"},
  };
  for (const auto& system : kSystems) {
    AssetRuleSpec rule = PatternRule(fmt::format("SSDP host {}", system[1]), {"udp"}, device,
                                     fmt::format("\\r\\nSERVER: ?{}", RegexEscape(system[0])), "i");
    rule.assets.push_back(Described("AssetKey_Os", system[1]));
    rule.assets.push_back(Captured("AssetKey_SoftwareVersion",
                                   fmt::format("{}([0-9][0-9.]*)", RegexEscape(system[0]))));
    rules.push_back(std::move(rule));
  }
}

void AddNetbiosRules(std::vector<AssetRuleSpec>& rules) {
  const HostSpec host{"src_ip", "", "HostType_Workstation", ""};
  AssetRuleSpec registration = PatternRule(
      "NetBIOS name registration", {"udp"}, host,
      "^.{2}[\\x28\\x29]\\x10\\x00\\x01\\x00\\x00\\x00\\x00\\x00\\x01\\x20[A-P]{32}\\x00", "s");
  registration.srcPorts = "[[137]]";
  registration.assets.push_back(
      Captured("AssetKey_HostName", "^.{12}\\x20([A-P]{32})\\x00", "convert_smb_name"));
  rules.push_back(std::move(registration));

  AssetRuleSpec query =
      PatternRule("NetBIOS name query response", {"udp"}, host,
                  "^.{2}\\x85\\x00\\x00\\x00\\x00\\x01\\x00\\x00\\x00\\x00\\x20[A-P]{32}", "s");
  query.srcPorts = "[[137]]";
  query.assets.push_back(
      Captured("AssetKey_HostName", "^.{12}\\x20([A-P]{32})\\x00", "convert_smb_name"));
  rules.push_back(std::move(query));

  AssetRuleSpec browser = PatternRule("Browser host announcement", {"udp"}, host,
                                      "\\\\MAILSLOT\\\\BROWSE\\x00\\x01", "s");
  browser.srcPorts = "[[138]]";
  browser.assets.push_back(
      Captured("AssetKey_HostName", "\\\\MAILSLOT\\\\BROWSE\\x00\\x01.{5}([!-~]{1,15})\\x00"));
  browser.assets.push_back(Captured("AssetKey_Os",
                                    "\\\\MAILSLOT\\\\BROWSE\\x00\\x01.{5}.{16}(.{2})",
                                    "format_binary_ver_to_text"));
  rules.push_back(std::move(browser));
  rules.push_back(ProtocolRule("netbios", {"udp"}, "^.{2}[\\x00-\\xff][\\x00-\\x10]\\x00\\x01", "s",
                               "[[137], [138]]"));
}

struct BacnetProperty {
  const char* tag;  // the property identifier byte
  const char* name;
  const char* key;
};

void AddBacnetRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(
      ProtocolRule("bacnet", {"udp"}, "^\\x81[\\x04\\x09\\x0a\\x0b]\\x00", "s", "[[47808]]"));
  AssetRuleSpec iAm = PatternRule("BACnet I-Am", {"udp"}, {"src_ip", "server", "HostType_Plc", ""},
                                  "^\\x81[\\x0a\\x0b].{2}\\x01[\\x00\\x20].*\\x10\\x00\\xc4", "s");
  iAm.assets.push_back(Described("AssetKey_SoftwareModel", "BACnet device"));
  rules.push_back(std::move(iAm));
  static const BacnetProperty kProperties[] = {
      {"\\x79", "vendor name", "AssetKey_SoftwareVendor"},
      {"\\x46", "model name", "AssetKey_Model"},
      {"\\x2c", "firmware revision", "AssetKey_SoftwareVersion"},
      {"\\x0c", "application software", "AssetKey_SoftwareModel"},
      {"\\x4d", "object name", "AssetKey_HostName"},
  };
  for (const BacnetProperty& property : kProperties) {
    AssetRuleSpec rule = PatternRule(
        fmt::format("BACnet {}", property.name), {"udp"}, {"src_ip", "server", "HostType_Plc", ""},
        fmt::format("^\\x81[\\x0a\\x0b].{{2}}\\x01.*\\x19{}\\x3e\\x75", property.tag), "s");
    rule.srcPorts = "[[47808]]";
    rule.assets.push_back(Captured(
        property.key, fmt::format("\\x19{}\\x3e\\x75.\\x00([ -~]{{1,64}})\\x3f", property.tag)));
    rules.push_back(std::move(rule));
  }
}

void AddServiceDiscoveryRules(std::vector<AssetRuleSpec>& rules) {
  static const char* const kServices[][2] = {
      {"googlecast", "HostType_Other"}, {"airplay", "HostType_Other"},
      {"ipp", "HostType_Printer"},      {"printer", "HostType_Printer"},
      {"hap", "HostType_Other"},        {"workstation", "HostType_Workstation"},
      {"smb", "HostType_Server"},       {"axis-video", "HostType_NetworkCamera"},
  };
  for (const auto& service : kServices) {
    AssetRuleSpec rule = PatternRule(
        fmt::format("mDNS service {}", service[0]), {"udp"}, {"src_ip", "server", service[1], ""},
        fmt::format("[\\x01-\\x3f][!-~]{{1,63}}.{}\\x04_tcp\\x05local", RegexEscape(service[0])),
        "s");
    rule.srcPorts = "[[5353]]";
    rule.assets.push_back(Described("AssetKey_SoftwareModel", fmt::format("_{}._tcp", service[0])));
    rule.assets.push_back(Captured(
        "AssetKey_HostName",
        fmt::format("([\\x01-\\x3f][!-~]{{1,63}}).{}\\x04_tcp\\x05local", RegexEscape(service[0])),
        "convert_from_str_with_len"));
    rules.push_back(std::move(rule));
  }
  rules.push_back(ProtocolRule("mdns", {"udp"}, "^.{2}[\\x00\\x84]\\x00", "s", "[[5353]]"));
  rules.push_back(
      ProtocolRule("llmnr", {"udp"}, "^.{2}[\\x00\\x80]\\x00\\x00\\x01", "s", "[[5355]]"));
  AssetRuleSpec wsd =
      PatternRule("WS-Discovery device", {"udp"}, {"src_ip", "server", "HostType_Printer", ""},
                  "<(wsd|d):Types>[^<]*", "i");
  wsd.dstPorts = "[[3702]]";
  wsd.srcPorts = "[[3702]]";
  wsd.assets.push_back(
      Captured("AssetKey_Model", "<(?:wsd|d):Types>([^<]{1,120})</", "", "hardware"));
  rules.push_back(std::move(wsd));
}

void AddOtherUdpRules(std::vector<AssetRuleSpec>& rules) {
  rules.push_back(ProtocolRule("syslog", {"udp"}, "^<[0-9]{1,3}>", "", "[[514]]"));
  AssetRuleSpec syslog =
      PatternRule("Syslog sender", {"udp"}, {"src_ip", "", "", ""},
                  "^<[0-9]{1,3}>[A-Z][a-z]{2} [ 0-9][0-9] [0-9:]{8} [A-Za-z0-9]", "");
  syslog.dstPorts = "[[514]]";
  syslog.assets.push_back(Captured(
      "AssetKey_HostName", "^<[0-9]{1,3}>[a-z]{3} [ 0-9][0-9] [0-9:]{8} ([a-z0-9._-]{1,64}) "));
  rules.push_back(std::move(syslog));
  rules.push_back(
      ProtocolRule("ntp", {"udp"}, "^[\\x13\\x1b\\x1c\\x23\\x24\\xe3\\xd9]", "s", "[[123]]"));
  rules.push_back(ProtocolRule(
      "tftp", {"udp"}, "^\\x00[\\x01\\x02][!-~]+\\x00(octet|netascii)\\x00", "si", "[[69]]"));
  rules.push_back(ProtocolRule("fins", {"udp"}, "^[\\x80\\xc0]\\x00\\x02", "s", "[[9600]]"));
  rules.push_back(ProtocolRule("profinet_cm", {"udp"}, "^\\x04[\\x00\\x02]", "s", "[[34964]]"));
  rules.push_back(
      ProtocolRule("enip_io", {"udp"}, "^\\x02\\x00\\x02\\x80\\x08\\x00", "s", "[[2222]]"));
  rules.push_back(
      ProtocolRule("hartip", {"udp"}, "^\\x01[\\x00-\\x03][\\x00-\\x03]", "s", "[[5094]]"));
  AssetRuleSpec fins =
      PatternRule("Omron controller model", {"udp"}, {"src_ip", "server", "HostType_Plc", "Omron"},
                  "^\\xc0\\x00\\x02.{7}\\x05\\x01\\x00\\x00", "s");
  fins.srcPorts = "[[9600]]";
  fins.assets.push_back(Captured(
      "AssetKey_Model", "^\\xc0\\x00\\x02.{7}\\x05\\x01\\x00\\x00([ -~]{1,20})", "", "hardware"));
  rules.push_back(std::move(fins));
  AssetRuleSpec cldap =
      PatternRule("Active Directory domain controller", {"udp"},
                  {"src_ip", "server", "HostType_Server", ""}, "\\x04\\x08[Nn]etlogon", "s");
  cldap.srcPorts = "[[389]]";
  cldap.assets.push_back(Described("AssetKey_SoftwareModel", "Active Directory"));
  rules.push_back(std::move(cldap));
  AssetRuleSpec kerberos = PatternRule("Kerberos realm", {"udp", "tcp"},
                                       {"src_ip", "client", "HostType_Workstation", ""},
                                       "\\xa2\\x03\\x02\\x01[\\x0a\\x0c]", "s");
  kerberos.dstPorts = "[[88]]";
  kerberos.assets.push_back(
      Captured("AssetKey_DomainAndUserName", "\\x1b.([A-Z0-9.-]{2,64})[\\xa2\\xa3]", ""));
  rules.push_back(std::move(kerberos));
}

}  // namespace

void AddUdpRules(std::vector<AssetRuleSpec>& rules) {
  AddSnmpRules(rules);
  AddDhcpRules(rules);
  AddSsdpRules(rules);
  AddNetbiosRules(rules);
  AddBacnetRules(rules);
  AddServiceDiscoveryRules(rules);
  AddOtherUdpRules(rules);
}

}  // namespace asset_discovery::bench

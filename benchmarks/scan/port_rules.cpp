/*
 * Turns a fixed table of transport, port, description and host type into asset rules, one rule per
 * row. The rules look at the protocol and destination port and set no payload pattern here. Rows
 * are read in table order and their rules appended to the caller's list, so a new port needs only
 * a new row.
 */
#include <fmt/format.h>

#include <string>
#include <vector>

#include "rule_families.h"

namespace asset_discovery::bench {
namespace {

// One table row. The pointers own nothing; they refer to string literals, which live as long as
// the program.
struct Service {
  const char* protocol;  // tcp or udp
  int port;
  // Used twice: in the rule's message and as the software model it reports, so rewording it
  // changes both.
  const char* description;
  const char* hostType;
};

// Ports that name a server's role by themselves; the common web, name and mail ports are left
// out, as they say nothing about a device.
constexpr Service kServices[] = {
    {"tcp", 502, "Modbus/TCP server", "HostType_Plc"},
    {"tcp", 102, "ISO-TSAP server", "HostType_Plc"},
    {"tcp", 44818, "EtherNet/IP adapter", "HostType_Plc"},
    {"udp", 44818, "EtherNet/IP adapter", "HostType_Plc"},
    {"udp", 2222, "EtherNet/IP I/O adapter", "HostType_Plc"},
    {"tcp", 20000, "DNP3 outstation", "HostType_Ied"},
    {"tcp", 2404, "IEC 60870-5-104 station", "HostType_Ied"},
    {"udp", 47808, "BACnet device", "HostType_Plc"},
    {"tcp", 4840, "OPC UA server", "HostType_HmiScada"},
    {"tcp", 1911, "Niagara Fox station", "HostType_HmiScada"},
    {"tcp", 4911, "Niagara Fox TLS station", "HostType_HmiScada"},
    {"tcp", 9600, "FINS controller", "HostType_Plc"},
    {"udp", 9600, "FINS controller", "HostType_Plc"},
    {"tcp", 5007, "MELSEC controller", "HostType_Plc"},
    {"tcp", 18245, "GE SRTP controller", "HostType_Plc"},
    {"tcp", 2455, "CODESYS runtime", "HostType_Plc"},
    {"tcp", 1962, "PC WORX controller", "HostType_Plc"},
    {"tcp", 20547, "ProConOS runtime", "HostType_Plc"},
    {"udp", 34964, "PROFINET context manager", "HostType_Plc"},
    {"udp", 34962, "PROFINET RT unicast", "HostType_Plc"},
    {"udp", 34963, "PROFINET RT multicast", "HostType_Plc"},
    {"tcp", 789, "Red Lion Crimson", "HostType_HmiPanel"},
    {"udp", 5094, "HART-IP device", "HostType_Other"},
    {"tcp", 5094, "HART-IP device", "HostType_Other"},
    {"tcp", 2001, "Modicon Unity", "HostType_Plc"},
    {"tcp", 48898, "ADS/AMS router", "HostType_Plc"},
    {"udp", 48899, "ADS discovery", "HostType_Plc"},
    {"tcp", 10001, "ATG console", "HostType_Other"},
    {"udp", 161, "SNMP agent", "HostType_NetworkDevice"},
    {"udp", 162, "SNMP trap receiver", "HostType_Server"},
    {"udp", 514, "Syslog collector", "HostType_Server"},
    {"tcp", 3389, "Remote desktop host", "HostType_Workstation"},
    {"tcp", 5900, "VNC server", "HostType_Workstation"},
    {"tcp", 1433, "SQL Server", "HostType_Server"},
    {"tcp", 3306, "MySQL server", "HostType_Server"},
    {"tcp", 5432, "PostgreSQL server", "HostType_Server"},
    {"tcp", 1521, "Oracle listener", "HostType_Server"},
    {"tcp", 445, "SMB file server", "HostType_Server"},
    {"tcp", 88, "Kerberos KDC", "HostType_Server"},
    {"tcp", 636, "LDAPS server", "HostType_Server"},
    {"tcp", 9100, "Raw print server", "HostType_Printer"},
    {"tcp", 631, "IPP print server", "HostType_Printer"},
    {"tcp", 554, "RTSP camera", "HostType_NetworkCamera"},
    {"tcp", 37777, "DVR service", "HostType_NetworkCamera"},
    {"udp", 3702, "WS-Discovery device", "HostType_Other"},
    {"udp", 1900, "UPnP device", "HostType_Other"},
};

}  // namespace

// Appends to `rules` and leaves the entries already there in place.
void AddPortOnlyRules(std::vector<AssetRuleSpec>& rules) {
  for (const Service& service : kServices) {
    AssetRuleSpec rule;
    // The protocol is not part of the text, so the tcp and udp rows for 44818 both give
    // "EtherNet/IP adapter port 44818".
    rule.message = fmt::format("{} port {}", service.description, service.port);
    rule.confidence = 30;
    rule.protocols = {service.protocol};
    // Only braces are special to fmt, so the square brackets stay: port 502 gives "[[502]]", a
    // list within a list.
    rule.dstPorts = fmt::format("[[{}]]", service.port);
    // The host is taken from the destination address because the port matched above is the
    // destination's, the side offering the service.
    rule.host = {"dst_ip", "server", service.hostType, ""};
    rule.assets.push_back(Described("AssetKey_SoftwareModel", service.description));
    // The rule is built afresh for each row, so moving it out carries nothing over to the next.
    rules.push_back(std::move(rule));
  }
}

}  // namespace asset_discovery::bench

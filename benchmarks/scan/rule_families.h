#pragma once

#include <vector>

#include "rule_yaml.h"

// The rules of the scan-benchmark rule set, written after the traffic of industrial and office
// networks: banners and headers with capture groups and post-processors, binary protocol
// signatures, port-only rules and TCP/IP stack fingerprints. Ids are given by the caller.
namespace asset_discovery::bench {

// TCP payloads: HTTP, SMB and NTLMSSP, Modbus, S7, EtherNet/IP, other industrial protocols and
// the banners of common servers.
void AddTcpRules(std::vector<AssetRuleSpec>& rules);
// UDP payloads: SNMP, DHCP, SSDP, NetBIOS, BACnet, mDNS and others.
void AddUdpRules(std::vector<AssetRuleSpec>& rules);
// IPv4 protocols other than TCP and UDP, and the link-layer classes: other EtherTypes, GOOSE,
// LLDP, CDP and LLC frames.
void AddLinkRules(std::vector<AssetRuleSpec>& rules);
// Services known by their TCP or UDP port alone.
void AddPortOnlyRules(std::vector<AssetRuleSpec>& rules);
// Rules written the way the rule authors of deployments write capture patterns, lazy and fixed
// skips from the start of the message to each field: SMB1 and SMB2 session setup, NTLMSSP, MMS,
// S7comm SZL, EtherNet/IP identity, PROFINET DCP, HTTP headers, DHCP options and banners.
void AddAuthoredRules(std::vector<AssetRuleSpec>& rules);

// SYN and SYN+ACK features of common operating systems, embedded stacks and scanners, the more
// specific variants of a stack before the general ones.
std::vector<FingerprintSpec> FingerprintRules();

}  // namespace asset_discovery::bench

/*
 * Supplies one YAML rule file, held in the program as a string, that serves both as the packets
 * target's rule set and as seed material for the archive and rule file targets. The packets target
 * packs it into an archive, loads it once with a tracer that counts complaints, and aborts at
 * startup if there is any warning or error; only then does it create the factory it scans with.
 * Every edit must therefore still load without a complaint. The rules work in pairs with the
 * frames of make_fuzz_seeds.cpp, whose ports, payloads and addresses are made to meet them, and
 * the committed seeds have to be regenerated after a change.
 */
#include "scanner_rules.h"

namespace asset_discovery::fuzz {

// The view refers to a string literal, which lives as long as the program, so callers may keep it
// without a copy. Its length is found by searching for the first zero byte. That works because
// this is a raw literal: \x00 in a pattern is four ordinary characters, left for the pattern's
// reader to interpret, whereas a real zero byte would cut off the rules after it. The text ends
// only at a closing parenthesis followed by yaml and a quote, so parentheses and quotes in
// patterns need no escaping. The é of rule 201 must stay UTF-8 to equal the bytes C3 A9 in the
// udp_utf8 seed.
std::string_view ScannerRuleFile() {
  // Keys such as asset_rule, prefilter and asset repeat on purpose, each occurrence adding an
  // entry. Rules 105 to 107 need a final character their seeds lack: the commas seed has 1400
  // commas and no semicolon, so the three greedy groups try many splits before giving up. Adding
  // that character to a seed would end the backtracking it is there for. Vendor prefixes overlap
  // as well: source 00:1a:2c:d0:00:01 of the cdp seed fits both the six digits of rule 601 and the
  // seven of rule 602. In rule 101, Rev=1.2.3 gives the groups 1, 2 and 3 for three placeholders.
  return R"yaml(# TCP: a banner rule with groups, param_loc, post-processors and masks.
asset_rule:
  id: 101
  confidence: 80
  message: tcp banner
  version: "3.0"
  protocols: [tcp]
  iptype: 6
  host: {type: HostType_Plc, vendor: Acme Automation, key: dst_ip, role: server, router: 0}
  prefilter: {pattern: 'Vendor=', flags: i}
  prefilter: {pattern: '^Server:', flags: m}
  asset: {type: hardware, key: AssetKey_Model, pattern: 'Model=(\w*)'}
  asset: {type: software, key: AssetKey_SoftwareVersion, pattern: 'Rev=(\d+)\.(\d+)(?:\.(\d+))?', param_loc: 'Version {0}.{1}.{2}'}
  asset: {type: software, key: AssetKey_HostName, pattern: 'Name=(.{0,24})', post_processor: convert_to_printable}
  asset: {type: software, key: AssetKey_SoftwareVendor, description: Acme firmware}
  asset: {type: hardware, key: AssetKey_HardwareVersion, pattern: 'Hw=(..)', post_processor: format_rockwell_version, send_to_server: false, add_to_device: false, user_visible: false}
  asset: {type: software, key: AssetKey_SoftwareModel, pattern: 'Server: ([^\r\n]*)(\r?)', param_loc: 'Server {0}'}
  asset: {type: software, key: Product_Attribute_Firmware, pattern: '(x*)', sensitive_data: true, send_to_server: false, add_to_device: false, user_visible: false}

# TCP: one post-processor per attribute, behind a single prefilter.
asset_rule:
  id: 102
  confidence: 70
  message: tcp post-processors
  protocols: [tcp]
  ports: {dst: [[80], [443], [8000, 8100]], src: [[0, 65535]]}
  host: {type: HostType_Server, key: src_ip, role: server}
  prefilter: {pattern: 'PP:', flags: s}
  asset: {type: software, key: AssetKey_Model, pattern: 'Hex=(.{1,8})', post_processor: convert_to_hex}
  asset: {type: software, key: AssetKey_HostName, pattern: 'Smb=(.{32})', post_processor: convert_smb_name}
  asset: {type: software, key: AssetKey_SoftwareVersion, pattern: 'Len=(.+)', post_processor: convert_from_str_with_len}
  asset: {type: software, key: AssetKey_HardwareVersion, pattern: 'S7=(.{4})', post_processor: format_siemens_version}
  asset: {type: software, key: AssetKey_SoftwareVendor, pattern: 'Raw=(.{0,16})', post_processor: delete_no_printable}
  asset: {type: software, key: AssetKey_Os, pattern: 'Mod=(..)', post_processor: format_modicon_version}
  asset: {type: software, key: AssetKey_SoftwareModel, pattern: 'Ver=(.{1,12})', post_processor: format_printable_version}
  asset: {type: hardware, key: AssetKey_Model, pattern: 'U16=((?:.\x00){1,16})', post_processor: convert_utf16_ascii_to_utf8}
  asset: {type: hardware, key: AssetKey_HardwareVersion, pattern: 'Bin=(.{1,4})', post_processor: format_binary_ver_to_text}

# TCP: NTLMSSP messages anywhere in a payload.
asset_rule:
  id: 103
  confidence: 60
  message: ntlmssp
  protocols: [tcp, udp]
  host: {type: HostType_Workstation, key: src_ip, role: client}
  prefilter: {pattern: 'NTLMSSP\x00', flags: s}
  asset: {type: software, key: AssetKey_HostName, pattern: '(NTLMSSP\x00.*)', post_processor: hostname_from_ntlm_ssp}
  asset: {type: software, key: AssetKey_DomainAndUserName, pattern: '(NTLMSSP\x00.*)', post_processor: domain_and_username_from_ntlm_ssp}

# TCP and UDP: patterns that Boost.Regex backtracks on, up to its complexity limit, for payloads
# built to make them: greedy groups over a run of commas, nested and starred repeats, and an SMB
# session-setup attribute over a UTF-16 run without its terminator. Each sits between a
# description and a post-processed attribute, so that an abandoned hit shows.
asset_rule:
  id: 105
  confidence: 55
  message: greedy groups
  protocols: [tcp]
  host: {key: src_ip}
  prefilter: {pattern: 'name='}
  asset: {type: hardware, key: AssetKey_Model, description: Comma device}
  asset: {type: software, key: AssetKey_HostName, pattern: 'name=(.*),(.*),(.*);'}
  asset: {type: software, key: AssetKey_SoftwareVersion, pattern: 'ver=(\d+)', post_processor: format_printable_version}
asset_rule:
  id: 106
  confidence: 55
  message: nested repeat
  protocols: [tcp, udp]
  host: {key: dst_ip}
  prefilter: {pattern: 'loop', flags: i}
  asset: {type: software, key: AssetKey_Model, pattern: '(\w+\s?)+;', param_loc: 'Loop {0}'}
  asset: {type: software, key: AssetKey_SoftwareModel, description: Loop device}
asset_rule:
  id: 107
  confidence: 55
  message: starred repeat
  protocols: [tcp, udp, ipv4]
  host: {key: src_ip}
  prefilter: {pattern: 'key', flags: s}
  asset: {type: software, key: AssetKey_Os, pattern: '([a-z]+)*=', post_processor: convert_to_printable}
asset_rule:
  id: 108
  confidence: 65
  message: smb session setup
  protocols: [tcp]
  host: {type: HostType_Workstation, key: src_ip, role: client}
  prefilter: {pattern: '\xffSMB\x73', flags: s}
  asset: {type: software, key: AssetKey_Os, pattern: '.*?((?:[\x20-\x7e]\x00){2,})\x00\x00((?:[\x20-\x7e]\x00){2,})\x00\x00', post_processor: convert_utf16_ascii_to_utf8}
  asset: {type: software, key: AssetKey_SoftwareModel, description: SMB client}

# UDP: a pattern rule with UTF-8 and empty matches allowed, and port-only rules.
asset_rule:
  id: 201
  confidence: 50
  message: udp text
  protocols: [udp]
  host: {type: HostType_NetworkDevice, key: dst_mac}
  prefilter: {pattern: '\w+é', flags: 8W}
  prefilter: {pattern: 'q*', flags: V}
  asset: {type: software, key: AssetKey_Model, pattern: '(\w+)(é?)', param_loc: 'Text {0}{1}'}
asset_rule:
  id: 202
  confidence: 40
  message: snmp port
  protocols: [udp]
  ports: {dst: [[161], [162]]}
  host: {type: HostType_NetworkDevice, key: dst_ip, router: 1}
  asset: {type: software, key: AssetKey_SoftwareModel, description: SNMP agent}
  asset: {type: software, key: AssetKey_Model, pattern: '\x06\x08\x2b\x06(.{4})', post_processor: convert_to_hex}
asset_rule:
  id: 203
  confidence: 40
  message: bacnet source port
  protocols: [udp, tcp]
  ports: {src: [[47808]]}
  host: {key: src_ip, role: server}
  asset: {type: software, key: AssetKey_SoftwareModel, description: BACnet device}
protocol_rule:
  id: 204
  confidence: 90
  message: modbus port
  protocols: [tcp]
  ports: {dst: [[502]]}
  host: {key: dst_ip, role: server}
  asset: {type: software, key: ProtocolStack_Key, description: modbus}
protocol_rule:
  id: 205
  confidence: 90
  message: s7comm
  protocols: [tcp]
  ports: {dst: [[102]]}
  host: {key: dst_ip, role: server}
  prefilter: {pattern: '^\x03\x00', flags: s}
  asset: {type: software, key: ProtocolStack_Key, description: s7comm}
  asset: {type: software, key: AssetKey_Model, pattern: '\x03\x00..(.)(.)', param_loc: 'TPKT {0} {1}'}

# IPv4 (neither TCP nor UDP), Ethernet, GOOSE and LLDP.
asset_rule:
  id: 301
  confidence: 30
  message: icmp
  protocols: [ipv4]
  iptype: 1
  host: {key: src_ip}
  prefilter: {pattern: 'ping', flags: i}
  asset: {type: software, key: AssetKey_Os, pattern: 'ping(.*)'}
asset_rule:
  id: 302
  confidence: 30
  message: ipv6 over ethernet
  protocols: [eth]
  ethertype: 0x86DD
  host: {key: src_mac}
  prefilter: {pattern: '\x60', flags: s}
  asset: {type: hardware, key: AssetKey_Model, pattern: '\x60(.)(.)(.)', param_loc: 'Flow {0}{1}{2}'}
asset_rule:
  id: 303
  confidence: 85
  message: goose control block
  protocols: [goose]
  ethertype: 0x88B8
  host: {type: HostType_Ied, key: src_mac, role: server}
  prefilter: {pattern: '\x61', flags: s}
  asset: {type: hardware, key: AssetKey_Model, pattern: '\x80.([^\x81]{1,64})\x81', post_processor: delete_no_printable}
asset_rule:
  id: 304
  confidence: 85
  message: lldp system name
  protocols: [lldp]
  host: {type: HostType_Switch, key: src_mac, router: 0}
  prefilter: {pattern: '\x0a', flags: s}
  asset: {type: hardware, key: AssetKey_HostName, pattern: '\x0a(.)(.*?)\x0c', param_loc: 'Name {1}'}
  asset: {type: hardware, key: AssetKey_Model, pattern: '\x0c.(.*)', post_processor: convert_to_printable}

# CDP and LLC, with LLC header conditions of three and four bytes.
asset_rule:
  id: 401
  confidence: 90
  message: cdp device id
  protocols: [cdp]
  host: {type: HostType_Router, key: src_mac, router: 1}
  prefilter: {pattern: '\x00\x01\x00', flags: s}
  asset: {type: hardware, key: AssetKey_HostName, pattern: '\x00\x01\x00.(.*?)\x00\x05', post_processor: convert_to_printable}
  asset: {type: software, key: AssetKey_SoftwareVersion, pattern: '\x00\x05\x00.(.*)', post_processor: format_printable_version}
asset_rule:
  id: 402
  confidence: 60
  message: spanning tree bridge
  protocols: [llc]
  llcheader: 0x424203
  host: {type: HostType_Switch, key: src_mac}
  prefilter: {pattern: '^\x00\x00', flags: s}
  asset: {type: hardware, key: AssetKey_Model, pattern: '^\x00\x00.{5}(.{6})', post_processor: convert_to_hex}
asset_rule:
  id: 403
  confidence: 60
  message: four byte llc
  protocols: [llc, cdp]
  llcheader: 0xF0F00000
  host: {key: src_mac}
  prefilter: {pattern: 'NB', flags: i}
  asset: {type: software, key: AssetKey_HostName, pattern: 'NB(.{1,15})', post_processor: convert_smb_name}
asset_rule:
  id: 404
  confidence: 60
  message: snap
  protocols: [llc]
  llcheader: 0xAAAA03
  host: {key: src_mac}
  prefilter: {pattern: '.', flags: s}
  asset: {type: software, key: AssetKey_Model, pattern: '(.)(.)(.)(.)(.)', param_loc: 'Snap {0}{1}{2}{3}{4}'}

# Fingerprints: SYN with options, SYN+ACK with DF, PSH+ACK with payload tests.
fingerprint_rule:
  id: 501
  confidence: 70
  message: syn with options
  host: {key: src_ip, type: HostType_Workstation}
  asset: {type: software, key: AssetKey_Os, description: Linux}
  ip_flags: [df]
  ttl: [[64], [30, 63]]
  mtu: [1500]
  tcp_flags: [syn]
  tcp_win_size: [[mss*20], [29200], [64240], ['%8'], [mtu*4]]
  tcp_options: [mss, sok, ts, nop, ws=7]
  quirks: [id+, ack+]
fingerprint_rule:
  id: 502
  confidence: 70
  message: syn without options
  host: {key: src_ip}
  asset: {type: software, key: AssetKey_Os, description: Embedded stack}
  ttl: [[1, 255]]
  tcp_flags: [syn]
  tcp_win_size: [[0, 65535]]
  quirks: [id-, seq-]
fingerprint_rule:
  id: 503
  confidence: 70
  message: syn ack
  ports: {src: [[80], [443], [502]]}
  host: {key: src_ip, role: server}
  asset: {type: software, key: AssetKey_Os, description: Windows}
  ip_flags: [df]
  ttl: [[128]]
  tcp_flags: [syn, ack]
  tcp_win_size: [[8192], [65535]]
  tcp_options: [mss=1460, nop, ws, nop, nop, sok, eol+3]
  quirks: [ack-]
fingerprint_rule:
  id: 504
  confidence: 70
  message: psh ack payload
  host: {key: src_ip}
  asset: {type: software, key: AssetKey_SoftwareModel, pattern: 'SSH-([\d.]+)-(\S+)', param_loc: 'SSH {0} {1}'}
  asset: {type: software, key: AssetKey_SoftwareVersion, pattern: 'SSH-[\d.]+-(\S+)', post_processor: format_printable_version}
  ttl: [[1, 255]]
  tcp_flags: [psh, ack]
  tcp_win_size: [[0, 65535]]
  tcp_payload: tcp[payload_offset] == 0x53
  filter: tcp[13] & 0x18 == 0x18
fingerprint_rule:
  id: 505
  confidence: 60
  message: psh ack with zero padding
  host: {key: dst_ip, role: server}
  asset: {type: software, key: AssetKey_Os, description: Padded stack}
  ttl: [[64], [128], [255]]
  tcp_flags: [psh, ack]
  tcp_win_size: [['%2'], [1, 3]]
  eth_padding: ether[padding_offset] == 0
fingerprint_rule:
  id: 506
  confidence: 50
  message: psh ack with a backtracking pattern
  host: {key: src_ip}
  asset: {type: software, key: AssetKey_Os, pattern: '([a-z]+)*='}
  asset: {type: software, key: AssetKey_SoftwareModel, description: Any stack}
  ttl: [[1, 255]]
  tcp_flags: [psh, ack]
  tcp_win_size: [[0, 65535]]

# Vendors: prefixes of 1, 6, 7, 10 and 12 digits; the 12-digit one is the frame builder's source.
vendor_rule:
  id: 601
  confidence: 100
  message: acme
  host: {vendor: Acme Automation, type: HostType_Plc}
  asset: {type: hardware, key: AssetKey_Model, description: Acme module}
  asset: {type: hardware, key: AssetKey_HardwareVersion, pattern: 'x(y)'}
  vendor_mac_list: ['00:1A:2B', '00:1A:2C']
vendor_rule:
  id: 602
  confidence: 100
  message: bolt
  host: {vendor: Bolt Networks, key: src_mac, role: server, router: 1}
  vendor_mac_list: ['00:1A:2C:D', 'AA:BB:CC:DD:EE']
vendor_rule:
  id: 603
  confidence: 90
  message: builder default
  host: {vendor: Local Lab, type: HostType_Other}
  asset: {type: software, key: AssetKey_SoftwareModel, description: Lab device}
  asset: {type: software, key: AssetKey_Os, description: Lab OS}
  vendor_mac_list: ['02:00:00:00:00:01', 'F']
)yaml";
}

}  // namespace asset_discovery::fuzz

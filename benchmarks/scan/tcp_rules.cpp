/*
 * Builds the scan rules that recognise hosts and protocols from TCP payloads, a few of them also
 * over UDP. Most families loop over a static table: PatternRule makes a rule from a message, a
 * host description and a pattern, ports may be set on it, Described adds a fixed text and Captured
 * one cut out by a capture group, and the finished rule is moved into the caller's vector.
 * ProtocolRule makes the rules that name a protocol. The families share the vector and two host
 * descriptions, and none reads what another appended.
 */
#include <fmt/format.h>

#include <string>
#include <vector>

#include "rule_families.h"

namespace asset_discovery::bench {
namespace {

// The four texts are the packet address that belongs to the host, its role, its host type and its
// vendor. Both constants describe the sender of the matched packet, so a rule using them has to
// match what that side sends. Rules that learn a server's name from a client's packet use dst_ip
// instead.
const HostSpec kTcpServer{"src_ip", "server", "HostType_Server", ""};
const HostSpec kTcpClient{"src_ip", "client", "HostType_Workstation", ""};

// The token is used unescaped in the message and as the reported model, and escaped in both
// patterns.
struct HttpServer {
  const char* token;
  const char* hostType;
  bool webPortsOnly;  // embedded servers answer on the web ports only
};

// Makes one rule per Server header token. A token is matched as a prefix, so one reply can hit
// several rules: "Server: Apache-Coyote/1.1" matches the rows Apache and Apache-Coyote.
void AddHttpServerRules(std::vector<AssetRuleSpec>& rules) {
  static const HttpServer kServers[] = {
      {"Apache", "HostType_Server", false},
      {"nginx", "HostType_Server", false},
      {"Microsoft-IIS", "HostType_Server", false},
      {"Microsoft-HTTPAPI", "HostType_Workstation", false},
      {"lighttpd", "HostType_Server", false},
      {"Jetty", "HostType_Server", false},
      {"Apache-Coyote", "HostType_Server", false},
      {"Kestrel", "HostType_Server", false},
      {"Werkzeug", "HostType_Server", false},
      {"CherryPy", "HostType_Server", false},
      {"Oracle-HTTP-Server", "HostType_Server", false},
      {"IBM_HTTP_Server", "HostType_Server", false},
      {"Zope", "HostType_Server", false},
      {"Cowboy", "HostType_Server", false},
      {"openresty", "HostType_Server", false},
      {"GoAhead-Webs", "HostType_Other", true},
      {"GoAhead-http", "HostType_Other", true},
      {"Boa", "HostType_Other", true},
      {"mini_httpd", "HostType_Other", true},
      {"thttpd", "HostType_Other", true},
      {"Allegro-Software-RomPager", "HostType_NetworkDevice", true},
      {"Virata-EmWeb", "HostType_Printer", true},
      {"WindWeb", "HostType_Plc", true},
      {"Mbedthis-Appweb", "HostType_Other", true},
      {"Embedthis-http", "HostType_Other", true},
      {"HP HTTP Server", "HostType_Printer", true},
      {"HP-ChaiSOE", "HostType_Printer", true},
      {"Xerox_MicroServer", "HostType_Printer", true},
      {"EWS-NIC5", "HostType_Printer", true},
      {"Canon Http Server", "HostType_Printer", true},
      {"KM-MFP-http", "HostType_Printer", true},
      {"CPWS", "HostType_Plc", true},
      {"Schneider-WEB", "HostType_Plc", true},
      {"Siemens Simatic", "HostType_Plc", true},
      {"SIMATIC HMI", "HostType_HmiPanel", true},
      {"WAGO-I/O-SYSTEM", "HostType_Plc", true},
      {"Phoenix Contact", "HostType_Plc", true},
      {"MoxaHttp", "HostType_Gateway", true},
      {"Hirschmann", "HostType_Switch", true},
      {"ABB RTU", "HostType_Ied", true},
      {"CODESYS WebServer", "HostType_Plc", true},
      {"uc-httpd", "HostType_NetworkCamera", true},
      {"Hikvision-Webs", "HostType_NetworkCamera", true},
      {"DNVRS-Webs", "HostType_NetworkCamera", true},
      {"App-webs", "HostType_NetworkCamera", true},
      {"Z-World Rabbit", "HostType_Other", true},
      {"lwIP", "HostType_Other", true},
      {"Lantronix", "HostType_Gateway", true},
      {"ZyXEL-RomPager", "HostType_Router", true},
      {"cisco-IOS", "HostType_Router", true},
      {"MikroTik", "HostType_Router", true},
      {"SonicWALL", "HostType_Firewall", true},
      {"APC Management Card", "HostType_UPS", true},
      {"Niagara Web Server", "HostType_HmiScada", true},
  };
  for (const HttpServer& server : kServers) {
    const std::string token = RegexEscape(server.token);
    // The leading line break ties the match to the start of a header line, so the same words in
    // the middle of a line don't count. The space after the colon is optional.
    AssetRuleSpec rule = PatternRule(fmt::format("HTTP server {}", server.token), {"tcp"},
                                     {"src_ip", "server", server.hostType, ""},
                                     fmt::format("\\r\\nServer: ?{}", token), "i");
    // The matched packet is the server's reply, so the web port is its source port.
    if (server.webPortsOnly) {
      rule.srcPorts = "[[80], [8080], [8000], [8081], [443]]";
    }
    rule.assets.push_back(Described("AssetKey_SoftwareModel", server.token));
    // Wants one separator, an optional v and then a digit. "Server: nginx/1.18.0" gives 1.18.0.
    // For "Server: Apache-Coyote/1.1" the Apache rule gets no version, as a letter follows the
    // hyphen, while the Apache-Coyote rule gets 1.1.
    rule.assets.push_back(
        Captured("AssetKey_SoftwareVersion",
                 fmt::format("\\r\\nServer: ?{}[/ _-]v?([0-9][0-9a-z._-]*)", token)));
    rules.push_back(std::move(rule));
  }
}

// The token is what the header holds, the description is what gets reported, and the key says
// whether that is an operating system or a program. The two texts can differ completely: Windows
// NT 6.1 is reported as Windows 7.
struct UserAgent {
  const char* token;
  const char* description;
  const char* key;
};

// Makes one rule per token. A browser's header often holds several of them, and each matching row
// reports its own asset: a header with "Windows NT 10.0", "Chrome/120.0" and "Edg/120.0" hits the
// rows for Windows 10, Chrome and Edge.
void AddUserAgentRules(std::vector<AssetRuleSpec>& rules) {
  static const UserAgent kAgents[] = {
      {"Windows NT 10.0", "Windows 10", "AssetKey_Os"},
      {"Windows NT 6.3", "Windows 8.1", "AssetKey_Os"},
      {"Windows NT 6.2", "Windows 8", "AssetKey_Os"},
      {"Windows NT 6.1", "Windows 7", "AssetKey_Os"},
      {"Windows NT 6.0", "Windows Vista", "AssetKey_Os"},
      {"Windows NT 5.1", "Windows XP", "AssetKey_Os"},
      {"Macintosh; Intel Mac OS X", "macOS", "AssetKey_Os"},
      {"iPhone; CPU iPhone OS", "iOS", "AssetKey_Os"},
      {"Android", "Android", "AssetKey_Os"},
      {"X11; Linux x86_64", "Linux", "AssetKey_Os"},
      {"X11; Ubuntu", "Ubuntu Linux", "AssetKey_Os"},
      {"CrOS", "ChromeOS", "AssetKey_Os"},
      {"curl/", "curl", "AssetKey_SoftwareModel"},
      {"Wget/", "GNU Wget", "AssetKey_SoftwareModel"},
      {"python-requests/", "Python requests", "AssetKey_SoftwareModel"},
      {"Python-urllib/", "Python urllib", "AssetKey_SoftwareModel"},
      {"Go-http-client/", "Go HTTP client", "AssetKey_SoftwareModel"},
      {"Java/", "Java", "AssetKey_SoftwareModel"},
      {"okhttp/", "OkHttp", "AssetKey_SoftwareModel"},
      {"Microsoft-CryptoAPI/", "Windows CryptoAPI", "AssetKey_SoftwareModel"},
      {"Windows-Update-Agent", "Windows Update", "AssetKey_SoftwareModel"},
      {"Microsoft-Delivery-Optimization/", "Windows Delivery Optimization",
       "AssetKey_SoftwareModel"},
      {"Microsoft BITS/", "Windows BITS", "AssetKey_SoftwareModel"},
      {"Microsoft-WNS/", "Windows Push Notifications", "AssetKey_SoftwareModel"},
      {"WinHttp", "Windows HTTP Services", "AssetKey_SoftwareModel"},
      {"Debian APT-HTTP/", "Debian APT", "AssetKey_SoftwareModel"},
      {"Dalvik/", "Android Dalvik", "AssetKey_SoftwareModel"},
      {"CFNetwork/", "Apple CFNetwork", "AssetKey_SoftwareModel"},
      {"MSIE ", "Internet Explorer", "AssetKey_SoftwareModel"},
      {"Firefox/", "Firefox", "AssetKey_SoftwareModel"},
      {"Chrome/", "Chrome", "AssetKey_SoftwareModel"},
      {"Edg/", "Edge", "AssetKey_SoftwareModel"},
      {"WinCC", "SIMATIC WinCC", "AssetKey_SoftwareModel"},
      {"FactoryTalk", "FactoryTalk", "AssetKey_SoftwareModel"},
      {"RSLinx", "RSLinx", "AssetKey_SoftwareModel"},
      {"Wonderware", "Wonderware", "AssetKey_SoftwareModel"},
  };
  for (const UserAgent& agent : kAgents) {
    // Tokens are plain text, not patterns. Unescaped, the dot in "Windows NT 6.1" would match
    // whatever character stands there.
    const std::string token = RegexEscape(agent.token);
    // The class without line breaks lets the token stand at any place in the header value but not
    // beyond its line, so the same word in a later header or in the body doesn't match.
    AssetRuleSpec rule =
        PatternRule(fmt::format("HTTP client {}", agent.description), {"tcp"}, kTcpClient,
                    fmt::format("\\r\\nUser-Agent: [^\\r\\n]*{}", token), "i");
    rule.assets.push_back(Described(agent.key, agent.description));
    // The version has to follow the token directly, with at most a space and a v between them.
    // "curl/7.68.0" gives 7.68.0, and "iPhone; CPU iPhone OS 16_5" gives 16_5, for which the class
    // holds the underscore.
    rule.assets.push_back(
        Captured("AssetKey_SoftwareVersion", fmt::format("{} ?v?([0-9][0-9._]*)", token)));
    rules.push_back(std::move(rule));
  }
}

// Two protocol rules cover the two directions of a connection; the other rules each look for one
// header or for the page title.
void AddHttpRules(std::vector<AssetRuleSpec>& rules) {
  // Matches a request line at the start of the payload. The target may have 1 to 2048 characters
  // without a space; a longer one is not recognised.
  rules.push_back(ProtocolRule(
      "http", {"tcp"}, "^(GET|POST|HEAD|PUT|DELETE|OPTIONS|PATCH) [^ ]{1,2048} HTTP/1\\.[01]", ""));
  // The same protocol key for replies, with a status from 100 to 599 and the space behind it.
  rules.push_back(ProtocolRule("http", {"tcp"}, "^HTTP/1\\.[01] [1-5][0-9][0-9] ", ""));

  // The client sends this header to the server it names, so the name belongs to the destination
  // address.
  AssetRuleSpec host = PatternRule("HTTP virtual host", {"tcp"}, {"dst_ip", "server", "", ""},
                                   "\\r\\nHost: [a-z0-9]", "i");
  // The class has no colon, so a port is left out: "Host: plc1.local:8080" gives plc1.local.
  host.assets.push_back(Captured("AssetKey_HostName", "\\r\\nHost: ([a-z0-9.-]+)"));
  rules.push_back(std::move(host));

  AssetRuleSpec realm = PatternRule("HTTP authentication realm", {"tcp"}, kTcpServer,
                                    "\\r\\nWWW-Authenticate: (Basic|Digest) realm=\"", "i");
  // The scheme group is non-capturing here, which leaves the realm as the one captured text. The
  // closing quote has to follow within 80 characters, so an empty or longer realm matches the rule
  // but yields no model.
  realm.assets.push_back(Captured("AssetKey_Model",
                                  "WWW-Authenticate: (?:Basic|Digest) realm=\"([^\"]{1,80})\"",
                                  "convert_to_printable", "hardware"));
  rules.push_back(std::move(realm));

  AssetRuleSpec powered =
      PatternRule("HTTP application framework", {"tcp"}, kTcpServer, "\\r\\nX-Powered-By: ", "i");
  // Nothing has to follow the text, so a value of more than 80 characters is cut to its first 80
  // rather than dropped.
  powered.assets.push_back(Captured("AssetKey_SoftwareModel", "X-Powered-By: ([^\\r\\n]{1,80})"));
  rules.push_back(std::move(powered));

  // The closing tag is part of the pattern, so a title that is empty, longer than 80 characters or
  // contains another tag gives no hit at all.
  AssetRuleSpec title =
      PatternRule("HTML page title", {"tcp"}, kTcpServer, "<title>[^<]{1,80}</title>", "i");
  title.srcPorts = "[[80], [8080], [8000], [443]]";
  title.assets.push_back(Captured("AssetKey_Model", "<title>([^<]{1,80})</title>",
                                  "convert_to_printable", "hardware"));
  rules.push_back(std::move(title));

  static const char* const kSessionCookies[] = {"PHPSESSID", "ASP.NET_SessionId", "JSESSIONID",
                                                "CFID", "laravel_session"};
  // The cookie's name is itself the reported model. The equals sign ends it, so a longer cookie
  // name that begins the same way doesn't match; the dot in ASP.NET_SessionId needs the escape.
  for (const char* cookie : kSessionCookies) {
    AssetRuleSpec rule =
        PatternRule(fmt::format("Web application session {}", cookie), {"tcp"}, kTcpServer,
                    fmt::format("\\r\\nSet-Cookie: {}=", RegexEscape(cookie)), "i");
    rule.assets.push_back(Described("AssetKey_SoftwareModel", cookie));
    rules.push_back(std::move(rule));
  }
}

// Covers NTLMSSP, SMB, NetBIOS sessions and RDP. The flag s is needed for the binary patterns:
// without it a dot would not match the byte 0x0a, and a packet would be missed whenever a length
// or id happened to contain it.
void AddWindowsNetworkingRules(std::vector<AssetRuleSpec>& rules) {
  // The byte after the signature's zero is the message type. Type 3 is sent by the client and type
  // 2, below, by the server, hence the different host descriptions; type 1 only names the
  // protocol.
  AssetRuleSpec authenticate = PatternRule("NTLMSSP authentication", {"tcp"}, kTcpClient,
                                           "NTLMSSP\\x00\\x03\\x00\\x00\\x00", "s");
  // Captures from the signature to the end of the data, not just the names. NTLM locates its
  // fields by offsets counted from the signature, so a group that began later would shift them.
  authenticate.assets.push_back(Captured("AssetKey_DomainAndUserName",
                                         "(NTLMSSP\\x00\\x03\\x00\\x00\\x00.+)",
                                         "domain_and_username_from_ntlm_ssp"));
  authenticate.assets.push_back(Captured(
      "AssetKey_HostName", "(NTLMSSP\\x00\\x03\\x00\\x00\\x00.+)", "hostname_from_ntlm_ssp"));
  rules.push_back(std::move(authenticate));

  AssetRuleSpec challenge = PatternRule("NTLMSSP challenge", {"tcp"}, kTcpServer,
                                        "NTLMSSP\\x00\\x02\\x00\\x00\\x00", "s");
  challenge.assets.push_back(Captured("AssetKey_HostName", "(NTLMSSP\\x00\\x02\\x00\\x00\\x00.+)",
                                      "hostname_from_ntlm_ssp"));
  rules.push_back(std::move(challenge));

  rules.push_back(ProtocolRule("ntlmssp", {"tcp"}, "NTLMSSP\\x00\\x01\\x00\\x00\\x00", "s"));
  // One zero byte and three free ones put the signature at offset 4. The two SMB rules differ in
  // its first byte, 0xff or 0xfe, so one packet start can't match both.
  rules.push_back(ProtocolRule("smb", {"tcp"}, "^\\x00.{3}\\xffSMB", "s", "[[445], [139]]"));
  rules.push_back(ProtocolRule("smb2", {"tcp"}, "^\\x00.{3}\\xfeSMB", "s", "[[445]]"));

  AssetRuleSpec dialect = PatternRule("SMB1 dialect negotiation", {"tcp"}, kTcpClient,
                                      "\\xffSMBr.{27}\\x02NT LM 0\\.12\\x00", "s");
  dialect.assets.push_back(Described("AssetKey_SoftwareModel", "SMB1 client"));
  rules.push_back(std::move(dialect));

  // The text is UTF-16, so each letter of "Windows" is followed by a zero byte.
  AssetRuleSpec nativeOs =
      PatternRule("SMB native OS", {"tcp"}, kTcpClient,
                  "\\xffSMBs.+W\\x00i\\x00n\\x00d\\x00o\\x00w\\x00s\\x00", "s");
  // Takes "Windows" and 1 to 40 more printable characters, each with its zero byte, up to a double
  // zero. The inner group is non-capturing, as a capturing one would add a second captured text.
  nativeOs.assets.push_back(Captured(
      "AssetKey_Os", "(W\\x00i\\x00n\\x00d\\x00o\\x00w\\x00s\\x00(?:[ -~]\\x00){1,40})\\x00\\x00",
      "delete_no_printable"));
  rules.push_back(std::move(nativeOs));

  // The request holds two encoded names of 32 letters from A to P, each with a length byte before
  // it and a zero after it. NetBIOS writes every half byte as one letter, so 16 bytes become 32
  // letters.
  AssetRuleSpec session = PatternRule("NetBIOS session request", {"tcp"}, kTcpClient,
                                      "^\\x81\\x00.{2}\\x20[A-P]{32}\\x00\\x20[A-P]{32}\\x00", "s");
  session.dstPorts = "[[139]]";
  // Only the second name is captured: the first is the called host, the second the caller, which
  // is the sender that kTcpClient describes.
  session.assets.push_back(Captured("AssetKey_HostName",
                                    "^\\x81\\x00.{2}\\x20[A-P]{32}\\x00\\x20([A-P]{32})\\x00",
                                    "convert_smb_name"));
  rules.push_back(std::move(session));

  AssetRuleSpec rdpUser =
      PatternRule("RDP connection cookie", {"tcp"}, kTcpClient, "Cookie: mstshash=", "");
  // The client sends the cookie, so the well-known port is the destination here, unlike in the
  // server rules.
  rdpUser.dstPorts = "[[3389]]";
  rdpUser.assets.push_back(
      Captured("AssetKey_DomainAndUserName", "Cookie: mstshash=([^\\r\\n]{1,64})"));
  rules.push_back(std::move(rdpUser));
  rules.push_back(
      ProtocolRule("rdp", {"tcp"}, "^\\x03\\x00.{2}[\\x0e-\\xff]\\xe0\\x00\\x00", "s", "[[3389]]"));
}

struct ModbusVendor {
  const char* name;
  const char* hostType;
};

// Makes a rule for the protocol, one for identification replies of whatever vendor, one per vendor
// in the table and one for Modicon controllers. They don't exclude each other, so one packet can
// hit several.
void AddModbusRules(std::vector<AssetRuleSpec>& rules) {
  // Seven bytes stand before the function code: two free, two zero and three free. The set
  // contains 0x2b, which the identification rules look for, but nothing above 0x5a, so a reply
  // with 0x83 in that place doesn't match.
  rules.push_back(ProtocolRule(
      "modbus", {"tcp"}, "^.{2}\\x00\\x00.{2}.[\\x01-\\x10\\x14-\\x18\\x2b\\x5a]", "s", "[[502]]"));
  AssetRuleSpec identification =
      PatternRule("Modbus device identification", {"tcp"}, {"src_ip", "server", "HostType_Plc", ""},
                  "^.{2}\\x00\\x00.{3}\\x2b\\x0e[\\x01-\\x04]", "s");
  identification.srcPorts = "[[502]]";
  identification.assets.push_back(Captured(
      "AssetKey_SoftwareVendor", "\\x2b\\x0e.{4}\\x00(.[ -~]*)", "convert_from_str_with_len"));
  identification.assets.push_back(Captured("AssetKey_Model",
                                           "\\x2b\\x0e.{4}\\x00.[ -~]*\\x01(.[ -~]*)",
                                           "convert_from_str_with_len", "hardware"));
  identification.assets.push_back(Captured("AssetKey_SoftwareVersion",
                                           "\\x2b\\x0e.{4}\\x00.[ -~]*\\x01.[ -~]*\\x02(.[ -~]*)",
                                           "convert_from_str_with_len"));
  rules.push_back(std::move(identification));

  static const ModbusVendor kVendors[] = {
      {"Schneider Electric", "HostType_Plc"},
      {"WAGO", "HostType_Plc"},
      {"Phoenix Contact", "HostType_Plc"},
      {"ABB", "HostType_Plc"},
      {"Siemens", "HostType_Plc"},
      {"Moxa", "HostType_Gateway"},
      {"Advantech", "HostType_Gateway"},
      {"Eaton", "HostType_UPS"},
      {"Honeywell", "HostType_Plc"},
      {"Emerson", "HostType_Plc"},
      {"Yokogawa", "HostType_Plc"},
      {"Omron", "HostType_Plc"},
      {"Mitsubishi Electric", "HostType_Plc"},
      {"Delta Electronics", "HostType_Plc"},
      {"Unitronics", "HostType_Plc"},
      {"Red Lion", "HostType_HmiPanel"},
      {"ProSoft Technology", "HostType_Gateway"},
      {"Opto 22", "HostType_Plc"},
      {"Turck", "HostType_Plc"},
      {"Beckhoff", "HostType_Plc"},
      {"SEL", "HostType_Ied"},
      {"Socomec", "HostType_Other"},
  };
  // The name appears plain in the message and as the host's vendor, and escaped in the patterns.
  // The vendor can be a constant because the rule hits only where that name stands in the packet.
  for (const ModbusVendor& vendor : kVendors) {
    const std::string name = RegexEscape(vendor.name);
    AssetRuleSpec rule =
        PatternRule(fmt::format("Modbus device of {}", vendor.name), {"tcp"},
                    {"src_ip", "server", vendor.hostType, vendor.name},
                    fmt::format("\\x2b\\x0e[\\x01-\\x04].{{3}}\\x00.{}", name), "s");
    rule.srcPorts = "[[502]]";
    rule.assets.push_back(Captured("AssetKey_Model",
                                   fmt::format("\\x2b\\x0e.{{4}}\\x00.{}\\x01(.[ -~]*)", name),
                                   "convert_from_str_with_len", "hardware"));
    rules.push_back(std::move(rule));
  }
  AssetRuleSpec modicon = PatternRule("Modicon controller", {"tcp"},
                                      {"src_ip", "server", "HostType_Plc", "Schneider Electric"},
                                      "(BMX ?P[0-9]{6}|TSX ?P[0-9]{5}|M[0-9]{3} ?[0-9]{4})", "s");
  modicon.srcPorts = "[[502]]";
  // Repeats the rule's own pattern as its one group, so a hit such as "BMX P342020" is also the
  // model. A change to one of the two patterns has to be made in the other.
  modicon.assets.push_back(Captured(
      "AssetKey_Model", "(BMX ?P[0-9]{6}|TSX ?P[0-9]{5}|M[0-9]{3} ?[0-9]{4})", "", "hardware"));
  modicon.assets.push_back(
      Captured("AssetKey_SoftwareVersion", "\\x00\\x5a\\x00\\x02(.{2})", "format_modicon_version"));
  rules.push_back(std::move(modicon));
}

struct S7Family {
  const char* order;  // the start of the order numbers
  const char* name;
  const char* hostType;
};

// All rules here are tied to port 102, which several protocols share, so the patterns have to tell
// them apart by the bytes after the common start.
void AddS7Rules(std::vector<AssetRuleSpec>& rules) {
  // The byte at offset 7 separates this rule from the next: 0x32 here, 0x72 for s7commplus.
  rules.push_back(ProtocolRule("s7comm", {"tcp"},
                               "^\\x03\\x00.{2}[\\x02-\\x11]\\xf0\\x80\\x32[\\x01\\x02\\x03\\x07]",
                               "s", "[[102]]"));
  rules.push_back(ProtocolRule("s7commplus", {"tcp"},
                               "^\\x03\\x00.{2}\\x02\\xf0\\x80\\x72[\\x01-\\x03]", "s", "[[102]]"));
  // Offset 5 holds 0xe0 or 0xd0 here but 0xf0 in the two rules above, so one packet start can't
  // match this rule and one of those.
  rules.push_back(
      ProtocolRule("cotp", {"tcp"}, "^\\x03\\x00.{2}[\\x02-\\x11][\\xe0\\xd0]", "s", "[[102]]"));
  // A row covers a range of order numbers by their start: 6ES7 315-2EH14-0AB0 begins with 6ES7 31
  // and is reported as S7-300. No start is a prefix of another; a new row that broke this would
  // make one number report two models.
  static const S7Family kFamilies[] = {
      {"6ES7 31", "S7-300", "HostType_Plc"},       {"6ES7 41", "S7-400", "HostType_Plc"},
      {"6ES7 21", "S7-1200", "HostType_Plc"},      {"6ES7 51", "S7-1500", "HostType_Plc"},
      {"6ES7 15", "ET 200", "HostType_Plc"},       {"6ES7 288", "S7-200 SMART", "HostType_Plc"},
      {"6ES7 67", "WinAC", "HostType_Plc"},        {"6AG1", "SIPLUS", "HostType_Plc"},
      {"6AV", "SIMATIC HMI", "HostType_HmiPanel"}, {"6GK7", "SIMATIC NET CP", "HostType_Gateway"},
  };
  for (const S7Family& family : kFamilies) {
    const std::string order = RegexEscape(family.order);
    // Doubled braces come out of fmt::format as single ones, so .{{2}} becomes the repeat .{2},
    // while {} takes the order text. Patterns that don't go through fmt::format are written with
    // single braces.
    AssetRuleSpec rule =
        PatternRule(fmt::format("SIMATIC {} module identification", family.name), {"tcp"},
                    {"src_ip", "server", family.hostType, "Siemens"},
                    fmt::format("^\\x03\\x00.{{2}}\\x02\\xf0\\x80\\x32\\x07.+{}", order), "s");
    rule.srcPorts = "[[102]]";
    rule.assets.push_back(Described("AssetKey_Model", family.name, "hardware"));
    // Takes the start and 8 to 14 further characters. In 6ES7 315-2EH14-0AB0 the start has 7 and
    // the rest 12, so the whole number is captured. The class contains the space, so padding
    // behind it can be taken too.
    rule.assets.push_back(Captured("AssetKey_HardwareVersion",
                                   fmt::format("({}[0-9A-Z -]{{8,14}})", order), "", "hardware"));
    rule.assets.push_back(Captured("AssetKey_SoftwareVersion", "\\x00\\x07\\x56\\x20(.{3})",
                                   "format_siemens_version"));
    rules.push_back(std::move(rule));
  }
  AssetRuleSpec component = PatternRule("SIMATIC component identification", {"tcp"},
                                        {"src_ip", "server", "HostType_Plc", "Siemens"},
                                        "\\x32\\x07.{14,40}\\x00\\x1c", "s");
  component.srcPorts = "[[102]]";
  // The name must be 1 to 24 printable characters closed by a zero byte; an empty name yields no
  // host name.
  component.assets.push_back(
      Captured("AssetKey_HostName", "\\x00\\x1c.{6}\\x00\\x01([ -~]{1,24})\\x00", ""));
  rules.push_back(std::move(component));
}

struct EnipVendor {
  const char* idBytes;  // the vendor id, little-endian, as pattern bytes
  const char* name;
  const char* hostType;
};

// Makes the protocol rule and one identity rule per vendor, all for both transports. The vendor
// rules differ only in the two id bytes and the host they report; the two captures are the same
// for every row.
void AddEtherNetIpRules(std::vector<AssetRuleSpec>& rules) {
  // Fixes the first two bytes and the four zeros at offsets 8 to 11; the six bytes between them
  // are free. A packet with another value in those four is not recognised.
  rules.push_back(ProtocolRule(
      "enip", {"tcp", "udp"},
      "^[\\x04\\x63\\x64\\x65\\x66\\x6f\\x70]\\x00.{2}.{4}\\x00\\x00\\x00\\x00", "s", "[[44818]]"));
  static const EnipVendor kVendors[] = {
      {"\\x01\\x00", "Rockwell Automation", "HostType_Plc"},
      {"\\x2f\\x00", "Omron", "HostType_Plc"},
      {"\\xf3\\x00", "Schneider Electric", "HostType_Plc"},
      {"\\x28\\x00", "WAGO", "HostType_Plc"},
      {"\\x1b\\x00", "Molex", "HostType_Gateway"},
      {"\\x2c\\x00", "Parker Hannifin", "HostType_Other"},
      {"\\x30\\x00", "Turck", "HostType_Plc"},
      {"\\x5a\\x00", "HMS Industrial Networks", "HostType_Gateway"},
      {"\\x90\\x01", "Phoenix Contact", "HostType_Plc"},
      {"\\x44\\x00", "Banner Engineering", "HostType_Other"},
      {"\\x6c\\x00", "Beckhoff", "HostType_Plc"},
      {"\\x85\\x01", "ProSoft Technology", "HostType_Gateway"},
  };
  for (const EnipVendor& vendor : kVendors) {
    // The vendor id is at offset 48: 2 bytes, 24 free, 2 more and 20 free. Its text goes in
    // unescaped, because it is already written as pattern bytes and escaping would make it match
    // literal backslashes.
    AssetRuleSpec rule =
        PatternRule(fmt::format("EtherNet/IP identity of {}", vendor.name), {"tcp", "udp"},
                    {"src_ip", "server", vendor.hostType, vendor.name},
                    fmt::format("^\\x63\\x00.{{24}}\\x0c\\x00.{{20}}{}", vendor.idBytes), "s");
    rule.srcPorts = "[[44818]]";
    // Starts at offset 62, from 2 + 24 + 2 + 34. The first dot takes the length byte in front of
    // the name, which convert_from_str_with_len gets together with the printable text.
    rule.assets.push_back(Captured("AssetKey_Model", "^\\x63\\x00.{24}\\x0c\\x00.{34}(.[ -~]*)",
                                   "convert_from_str_with_len", "hardware"));
    // Two raw bytes at offset 54, from 2 + 24 + 2 + 26, so the converter gets binary values and
    // not digits.
    rule.assets.push_back(Captured("AssetKey_SoftwareVersion",
                                   "^\\x63\\x00.{24}\\x0c\\x00.{26}(.{2})",
                                   "format_rockwell_version"));
    rules.push_back(std::move(rule));
  }
}

// One protocol per row, recognised by the start of its payload and its usual ports.
struct Signature {
  const char* stackKey;
  const char* pattern;
  const char* ports;
};

// Protocols that need only a signature come from the table. Those with readable names or versions
// in the payload get a rule of their own after it, in addition to their row.
void AddIndustrialProtocolRules(std::vector<AssetRuleSpec>& rules) {
  // Some patterns fix only two or three bytes, such as those of codesys and dnp3, and would match
  // much unrelated data without their ports. The iccp pattern is the mms pattern with more behind
  // it, so a packet that matches iccp matches mms too.
  static const Signature kSignatures[] = {
      {"dnp3", "^\\x05\\x64[\\x05-\\xff]", "[[20000]]"},
      {"iec104", "^\\x68[\\x04-\\xfd][\\x00-\\xff]", "[[2404]]"},
      {"opcua", "^(HEL|ACK|OPN|MSG|CLO|ERR)F", "[[4840]]"},
      {"fins", "^FINS", "[[9600]]"},
      {"melsec", "^\\x50\\x00\\x00\\xff\\xff\\x03\\x00", "[[5007], [5006]]"},
      {"codesys", "^\\xbb\\xbb", "[[2455], [1200]]"},
      {"fox", "^fox [as] [0-9]", "[[1911], [4911]]"},
      {"mms", "^\\x03\\x00.{2}\\x02\\xf0\\x80\\x01\\x00\\x01\\x00\\x61", "[[102]]"},
      {"pcworx", "^\\x01[\\x01\\x06]\\x00[\\x1a\\x10]", "[[1962]]"},
      {"proconos", "^\\xcc\\x01\\x00[\\x0b\\x0f]", "[[20547]]"},
      {"hartip", "^\\x01[\\x00-\\x03][\\x00-\\x03]", "[[5094]]"},
      {"gesrtp", "^\\x02\\x00.{6}\\x00{16}", "[[18245]]"},
      {"crimson", "^\\x00[\\x00-\\xff]\\x01\\x2b", "[[789]]"},
      {"iccp", "^\\x03\\x00.{2}\\x02\\xf0\\x80\\x01\\x00\\x01\\x00\\x61.+\\x28\\xca\\x22\\x02",
       "[[102]]"},
  };
  for (const Signature& signature : kSignatures) {
    rules.push_back(
        ProtocolRule(signature.stackKey, {"tcp"}, signature.pattern, "s", signature.ports));
  }

  AssetRuleSpec fox =
      PatternRule("Niagara Fox hello", {"tcp"}, {"src_ip", "server", "HostType_HmiScada", ""},
                  "fox a [0-9] -1 fox hello", "s");
  // The hello is text with one name=s:value field per line. "hostName=s:station1" followed by a
  // line break gives station1; the break is required, so a value of more than 64 characters is not
  // captured.
  fox.assets.push_back(Captured("AssetKey_HostName", "hostName=s:([^\\n]{1,64})\\n"));
  fox.assets.push_back(Captured("AssetKey_SoftwareVersion", "app\\.version=s:([0-9.]{1,20})\\n"));
  fox.assets.push_back(Captured("AssetKey_Os", "os\\.name=s:([^\\n]{1,40})\\n"));
  rules.push_back(std::move(fox));

  AssetRuleSpec opcua = PatternRule("OPC UA endpoint", {"tcp"}, {"dst_ip", "server", "", ""},
                                    "^HELF.{20}opc\\.tcp://", "s");
  opcua.assets.push_back(Captured("AssetKey_HostName", "opc\\.tcp://([a-z0-9.-]{1,64})[:/]"));
  rules.push_back(std::move(opcua));

  AssetRuleSpec pcworx = PatternRule("PC WORX controller", {"tcp"},
                                     {"src_ip", "server", "HostType_Plc", "Phoenix Contact"},
                                     "^\\x81[\\x06\\x01]\\x00.{9}ILC ", "s");
  // The zero byte after the name is required but not captured: "ILC 151 ETH" and a zero give the
  // whole name.
  pcworx.assets.push_back(
      Captured("AssetKey_Model", "(ILC ?[0-9]{3} ?[A-Z0-9/ -]{2,20})\\x00", "", "hardware"));
  rules.push_back(std::move(pcworx));

  AssetRuleSpec proconos =
      PatternRule("ProConOS runtime", {"tcp"}, {"src_ip", "server", "HostType_Plc", ""},
                  "^\\xcc\\x01\\x00.{9}ProConOS", "s");
  proconos.assets.push_back(Captured("AssetKey_SoftwareVersion", "ProConOS V([0-9.]{1,12})"));
  rules.push_back(std::move(proconos));
}

// The prefilter decides whether the rule hits; the version pattern only adds an asset to a hit.
struct Banner {
  const char* message;
  const char* prefilter;
  const char* model;
  const char* version;  // a pattern with one capture group, or empty
  const char* hostType;
  const char* ports;
};

// Makes one rule per banner, then the protocol rules for SSH, FTP, SMTP and telnet. A banner can
// hit its product's rule and the protocol's rule at once.
void AddBannerRules(std::vector<AssetRuleSpec>& rules) {
  // Rows may overlap on purpose of detail: "SSH-2.0-OpenSSH_8.2p1 Ubuntu-4ubuntu0.3" gives OpenSSH
  // 8.2p1 from one row and Ubuntu Linux 4ubuntu0.3 from another. In the FTP rows 220 may be
  // followed by a space or, in a reply of several lines, by a hyphen. The VNC group begins after
  // the two leading zeros, so "RFB 003.008" gives 3.008.
  static const Banner kBanners[] = {
      {"vsFTPd", "^220[ -][^\\r\\n]*vsFTPd", "vsFTPd", "vsFTPd ([0-9.]+)", "HostType_Server",
       "[[21]]"},
      {"ProFTPD", "^220[ -][^\\r\\n]*ProFTPD", "ProFTPD", "ProFTPD ([0-9.a-z]+)", "HostType_Server",
       "[[21]]"},
      {"FileZilla Server", "^220[ -][^\\r\\n]*FileZilla Server", "FileZilla Server",
       "FileZilla Server (?:version )?([0-9.a-z]+)", "HostType_Server", "[[21]]"},
      {"Pure-FTPd", "^220[ -][^\\r\\n]*Pure-FTPd", "Pure-FTPd", "Pure-FTPd ([0-9.]+)",
       "HostType_Server", "[[21]]"},
      {"Microsoft FTP Service", "^220[ -][^\\r\\n]*Microsoft FTP Service", "Microsoft FTP Service",
       "Microsoft FTP Service \\(Version ([0-9.]+)\\)", "HostType_Server", "[[21]]"},
      {"Serv-U", "^220[ -][^\\r\\n]*Serv-U", "Serv-U", "Serv-U FTP Server v([0-9.]+)",
       "HostType_Server", "[[21]]"},
      {"VxWorks FTP", "^220[ -][^\\r\\n]*VxWorks", "VxWorks", "VxWorks \\(([0-9.]+)\\)",
       "HostType_Plc", "[[21]]"},
      {"WAGO FTP", "^220[ -][^\\r\\n]*WAGO", "WAGO", "WAGO[^\\r\\n]* ([0-9]{3}-[0-9]{3,4})",
       "HostType_Plc", "[[21]]"},
      {"OpenSSH", "^SSH-[12]\\.[0-9]+-OpenSSH_", "OpenSSH", "OpenSSH_([0-9][0-9a-z.p]*)",
       "HostType_Server", ""},
      {"Dropbear SSH", "^SSH-[12]\\.[0-9]+-dropbear", "Dropbear", "dropbear_([0-9.]+)",
       "HostType_Other", ""},
      {"Cisco SSH", "^SSH-[12]\\.[0-9]+-Cisco-", "Cisco SSH", "Cisco-([0-9.]+)", "HostType_Router",
       ""},
      {"MikroTik SSH", "^SSH-[12]\\.[0-9]+-ROSSSH", "RouterOS", "", "HostType_Router", ""},
      {"libssh", "^SSH-[12]\\.[0-9]+-libssh", "libssh", "libssh[_-]([0-9.]+)", "HostType_Other",
       ""},
      {"HUAWEI SSH", "^SSH-[12]\\.[0-9]+-HUAWEI-", "HUAWEI VRP", "HUAWEI-([0-9.]+)",
       "HostType_Router", ""},
      {"RomSShell", "^SSH-[12]\\.[0-9]+-RomSShell_", "RomSShell", "RomSShell_([0-9.]+)",
       "HostType_NetworkDevice", ""},
      {"OpenSSH Ubuntu", "^SSH-[12]\\.[0-9]+-OpenSSH_[0-9.p]+ Ubuntu", "Ubuntu Linux",
       "Ubuntu-([0-9a-z.]+)", "HostType_Server", ""},
      {"OpenSSH Debian", "^SSH-[12]\\.[0-9]+-OpenSSH_[0-9.p]+ Debian", "Debian Linux",
       "Debian-([0-9a-z.+~]+)", "HostType_Server", ""},
      {"OpenSSH Raspbian", "^SSH-[12]\\.[0-9]+-OpenSSH_[0-9.p]+ Raspbian", "Raspbian",
       "Raspbian-([0-9a-z.+~]+)", "HostType_Other", ""},
      {"Postfix", "^220 [^\\r\\n]* ESMTP Postfix", "Postfix", "ESMTP Postfix( \\([^)]+\\))?",
       "HostType_Server", "[[25], [587]]"},
      {"Exim", "^220 [^\\r\\n]* ESMTP Exim", "Exim", "ESMTP Exim ([0-9.]+)", "HostType_Server",
       "[[25], [587]]"},
      {"Sendmail", "^220 [^\\r\\n]* ESMTP Sendmail", "Sendmail", "Sendmail ([0-9.]+)",
       "HostType_Server", "[[25], [587]]"},
      {"Microsoft ESMTP", "^220 [^\\r\\n]* Microsoft ESMTP MAIL Service", "Microsoft Exchange",
       "Version: ([0-9.]+)", "HostType_Server", "[[25], [587]]"},
      {"Dovecot", "^\\* OK [^\\r\\n]*Dovecot", "Dovecot", "Dovecot( \\([^)]+\\))? ready",
       "HostType_Server", "[[143], [110]]"},
      {"Courier IMAP", "^\\* OK [^\\r\\n]*Courier-IMAP", "Courier-IMAP", "Courier-IMAP ([0-9.]+)",
       "HostType_Server", "[[143]]"},
      {"Cisco telnet", "User Access Verification\\r\\n", "Cisco IOS", "", "HostType_Router",
       "[[23]]"},
      {"BusyBox telnet", "BusyBox v[0-9]", "BusyBox", "BusyBox v([0-9.]+)", "HostType_Other",
       "[[23]]"},
      {"MikroTik telnet", "MikroTik v[0-9]", "RouterOS", "MikroTik v([0-9.]+)", "HostType_Router",
       "[[23]]"},
      {"MySQL", "^.{3}\\x00\\x0a[0-9]+\\.[0-9]+\\.[0-9]+", "MySQL",
       "^.{3}\\x00\\x0a([0-9]+\\.[0-9]+\\.[0-9]+[ -~]*)\\x00", "HostType_Server", "[[3306]]"},
      {"MariaDB", "^.{3}\\x00\\x0a[0-9.]+-MariaDB", "MariaDB", "\\x0a([0-9.]+)-MariaDB",
       "HostType_Server", "[[3306]]"},
      {"Microsoft SQL Server", "^\\x04\\x01\\x00.{5}\\x00\\x00.\\x00\\x06\\x01", "SQL Server",
       "^\\x04\\x01.{30}(.{4})", "HostType_Server", "[[1433]]"},
      {"PostgreSQL", "^R\\x00\\x00\\x00\\x08\\x00\\x00\\x00\\x00", "PostgreSQL",
       "server_version\\x00([0-9.]+)", "HostType_Server", "[[5432]]"},
      {"Redis", "^\\$[0-9]+\\r\\n# Server\\r\\nredis_version:", "Redis", "redis_version:([0-9.]+)",
       "HostType_Server", "[[6379]]"},
      {"VNC", "^RFB 00[345]\\.00[0-9]\\n", "VNC", "^RFB 00([345]\\.00[0-9])",
       "HostType_Workstation", ""},
  };
  for (const Banner& banner : kBanners) {
    AssetRuleSpec rule =
        PatternRule(fmt::format("{} banner", banner.message), {"tcp"},
                    {"src_ip", "server", banner.hostType, ""}, banner.prefilter, "s");
    // Banners are sent by the server, hence the source port. The rows for SSH and VNC name none,
    // as their patterns begin with a distinctive text.
    rule.srcPorts = banner.ports;
    rule.assets.push_back(Described("AssetKey_SoftwareModel", banner.model));
    // Rows without a version pattern, such as Cisco telnet, report the model alone; an empty
    // pattern would have no group to capture.
    if (*banner.version != '\0') {
      rule.assets.push_back(Captured("AssetKey_SoftwareVersion", banner.version));
    }
    rules.push_back(std::move(rule));
  }
  rules.push_back(ProtocolRule("ssh", {"tcp"}, "^SSH-[12]\\.[0-9]+-", "", ""));
  // Takes the server's greeting as well as commands of the client, so either direction can show
  // the protocol. The SMTP rule below does the same.
  rules.push_back(ProtocolRule("ftp", {"tcp"}, "^(220[ -]|USER |PASS |RETR |STOR )", "", "[[21]]"));
  rules.push_back(
      ProtocolRule("smtp", {"tcp"}, "^(220 [^\\r\\n]+SMTP|EHLO |HELO )", "i", "[[25], [587]]"));
  rules.push_back(
      ProtocolRule("telnet", {"tcp"}, "^\\xff[\\xfb-\\xfe][\\x00-\\x28]", "s", "[[23]]"));
}

// These rules read the unencrypted part of the handshake and name no ports, so TLS is found on
// whatever port it runs.
void AddTlsRules(std::vector<AssetRuleSpec>& rules) {
  // The byte at offset 5 is the handshake type, 1 for a client hello and 2 for a server hello.
  rules.push_back(ProtocolRule("tls", {"tcp"}, "^\\x16\\x03[\\x00-\\x04].{2}[\\x01\\x02]", "s"));
  // The server_name extension: type 0, its length, the list length, name type 0, the name
  // length, then the name; the lengths hold for names shorter than 250 bytes.
  constexpr const char* kServerName =
      "\\x00\\x00\\x00[\\x06-\\xff]\\x00[\\x04-\\xfd]\\x00\\x00[\\x01-\\xfa]";
  // With a name of n bytes the list length is n + 3 and the extension length n + 5, so plc.local
  // gives 9, 12 and 14. The ranges in kServerName therefore begin at 1, 4 and 6. The client names
  // the server it calls, so the host is the destination.
  AssetRuleSpec sni =
      PatternRule("TLS server name", {"tcp"}, {"dst_ip", "server", "", ""},
                  fmt::format("^\\x16\\x03[\\x01-\\x03].{{2}}\\x01.+{}[a-z0-9]", kServerName), "s");
  // Repeats the extension's start so that the group begins exactly at the name. It needs 3 to 250
  // characters, while the rule itself is content with one.
  sni.assets.push_back(
      Captured("AssetKey_HostName", fmt::format("{}([a-z0-9][a-z0-9.-]{{2,249}})", kServerName)));
  rules.push_back(std::move(sni));
  AssetRuleSpec certificate = PatternRule("TLS certificate subject", {"tcp"}, kTcpServer,
                                          "\\x55\\x04\\x03[\\x0c\\x13][\\x01-\\x7f]", "s");
  // The group begins at the length byte. The printable run alone can go on past the name's end
  // when the next byte happens to be printable, so the length is needed to find where the name
  // stops.
  certificate.assets.push_back(Captured("AssetKey_HostName",
                                        "\\x55\\x04\\x03[\\x0c\\x13](.[ -~]{1,127})",
                                        "convert_from_str_with_len"));
  rules.push_back(std::move(certificate));
}

}  // namespace

// Appends to the vector and leaves rules already in it untouched. The order of the calls is the
// order of the families in the vector.
void AddTcpRules(std::vector<AssetRuleSpec>& rules) {
  AddHttpServerRules(rules);
  AddUserAgentRules(rules);
  AddHttpRules(rules);
  AddWindowsNetworkingRules(rules);
  AddModbusRules(rules);
  AddS7Rules(rules);
  AddEtherNetIpRules(rules);
  AddIndustrialProtocolRules(rules);
  AddBannerRules(rules);
  AddTlsRules(rules);
}

}  // namespace asset_discovery::bench

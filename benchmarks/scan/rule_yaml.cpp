/*
 * Builds rule records and prints them as YAML text. Described, Captured, PatternRule and
 * ProtocolRule fill in the records; AssetRuleYaml and FingerprintRuleYaml append them line by line
 * to one string through the Append helpers. Those helpers leave out empty values, so an unset
 * string field produces no line. Text that may hold special characters goes through YamlQuoted,
 * while words and flow text are written as they are.
 */
#include "rule_yaml.h"

#include <fmt/format.h>

#include <iterator>
#include <utility>

namespace asset_discovery::bench {
namespace {

// `value` is written unquoted, so it must already be valid YAML, such as a plain word or [[80],
// [8080]].
void AppendField(std::string& out, std::string_view indent, std::string_view key,
                 std::string_view value) {
  if (!value.empty()) {
    fmt::format_to(std::back_inserter(out), "{}{}: {}\n", indent, key, value);
  }
}

void AppendQuoted(std::string& out, std::string_view indent, std::string_view key,
                  std::string_view value) {
  // Emptiness is tested before quoting, because YamlQuoted turns empty text into two quote
  // characters, which AppendField would write.
  if (!value.empty()) {
    AppendField(out, indent, key, YamlQuoted(value));
  }
}

// "[a, b]" of plain words.
std::string FlowList(const std::vector<std::string>& words) {
  // An empty vector gives "[]", which AppendField does not take as empty; callers that want the
  // line left out test the vector first.
  return fmt::format("[{}]", fmt::join(words, ", "));
}

std::string QuotedFlowList(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  quoted.reserve(texts.size());
  for (const std::string& text : texts) {
    quoted.push_back(YamlQuoted(text));
  }
  return FlowList(quoted);
}

void AppendPorts(std::string& out, const std::string& src, const std::string& dst) {
  // Without this test a rule with no ports would get a bare `ports:` key, which YAML reads as
  // null.
  if (src.empty() && dst.empty()) {
    return;
  }
  out += "  ports:\n";
  AppendField(out, "    ", "src", src);
  AppendField(out, "    ", "dst", dst);
}

void AppendHost(std::string& out, const HostSpec& host) {
  if (host.key.empty() && host.role.empty() && host.type.empty() && host.vendor.empty()) {
    return;
  }
  out += "  host:\n";
  AppendField(out, "    ", "key", host.key);
  AppendField(out, "    ", "role", host.role);
  AppendQuoted(out, "    ", "type", host.type);
  AppendQuoted(out, "    ", "vendor", host.vendor);
}

void AppendAttribute(std::string& out, const AttributeSpec& asset) {
  out += "  asset:\n";
  AppendField(out, "    ", "type", asset.type);
  AppendQuoted(out, "    ", "key", asset.key);
  AppendQuoted(out, "    ", "pattern", asset.pattern);
  AppendQuoted(out, "    ", "description", asset.description);
  AppendField(out, "    ", "post_processor", asset.postProcessor);
  AppendQuoted(out, "    ", "param_loc", asset.paramLoc);
}

}  // namespace

std::string YamlQuoted(std::string_view text) {
  std::string out = "'";
  // For example, it's becomes 'it''s'. Line breaks are copied unchanged, and a YAML reader folds
  // them inside single quotes, so `text` should be a single line.
  for (const char c : text) {
    out += c;
    if (c == '\'') {
      out += '\'';
    }
  }
  out += '\'';
  return out;
}

std::string AssetRuleYaml(const AssetRuleSpec& rule) {
  std::string out = rule.protocolRule ? "protocol_rule:\n" : "asset_rule:\n";
  fmt::format_to(std::back_inserter(out), "  id: {}\n  confidence: {}\n", rule.id, rule.confidence);
  AppendQuoted(out, "  ", "message", rule.message);
  AppendField(out, "  ", "protocols", FlowList(rule.protocols));
  AppendPorts(out, rule.srcPorts, rule.dstPorts);
  AppendHost(out, rule.host);
  // Each prefilter, and each asset below, repeats its key instead of joining a list, so the reader
  // must accept duplicate keys and keep their order.
  for (const PrefilterSpec& prefilter : rule.prefilters) {
    out += "  prefilter:\n";
    AppendQuoted(out, "    ", "pattern", prefilter.pattern);
    AppendField(out, "    ", "flags", prefilter.flags);
  }
  for (const AttributeSpec& asset : rule.assets) {
    AppendAttribute(out, asset);
  }
  // The optional is tested for presence, not value, so a zero would still be written. Four digits
  // are padded: 0x800 prints as 0x0800.
  if (rule.etherType) {
    fmt::format_to(std::back_inserter(out), "  ethertype: 0x{:04X}\n", *rule.etherType);
  }
  if (rule.ipType) {
    fmt::format_to(std::back_inserter(out), "  iptype: {}\n", unsigned{*rule.ipType});
  }
  AppendQuoted(out, "  ", "llcheader", rule.llcHeader);
  return out;
}

std::string RegexEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    // Letters and digits must stay bare, since a backslash can give them a meaning of their own,
    // as in \d or \b. For example, "v2.1-b" becomes v2\.1\-b. Bytes above 0x7F are escaped too.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == ' ' || c == '_';
    if (!plain) {
      out += '\\';
    }
    out += c;
  }
  return out;
}

AttributeSpec Described(std::string key, std::string description, std::string type) {
  // The values are positional and all strings, so reordering the fields of AttributeSpec would
  // compile and silently swap them here, in Captured and in FingerprintRuleYaml.
  return AttributeSpec{std::move(type), std::move(key), "", std::move(description), "", ""};
}

AttributeSpec Captured(std::string key, std::string pattern, std::string postProcessor,
                       std::string type) {
  return AttributeSpec{
      std::move(type), std::move(key), std::move(pattern), "", std::move(postProcessor), ""};
}

AssetRuleSpec PatternRule(std::string message, std::vector<std::string> protocols, HostSpec host,
                          std::string pattern, std::string flags) {
  AssetRuleSpec rule;
  rule.message = std::move(message);
  rule.protocols = std::move(protocols);
  rule.host = std::move(host);
  // This one prefilter makes the rule a pattern rule; with none it would count as port-only. Id 0
  // and confidence 70 remain from the defaults.
  rule.prefilters.push_back({std::move(pattern), std::move(flags)});
  return rule;
}

AssetRuleSpec ProtocolRule(std::string stackKey, std::vector<std::string> protocols,
                           std::string pattern, std::string flags, std::string ports) {
  AssetRuleSpec rule =
      PatternRule(stackKey + " protocol stack", std::move(protocols),
                  HostSpec{"dst_ip", "server", "", ""}, std::move(pattern), std::move(flags));
  rule.protocolRule = true;
  rule.confidence = 90;
  // The same ports go to both sides, copied first and moved second.
  rule.srcPorts = ports;
  rule.dstPorts = std::move(ports);
  // ProtocolStackTable collects this description as a key, so it must be the bare stack key.
  rule.assets.push_back(Described("ProtocolStack_Key", std::move(stackKey)));
  return rule;
}

std::string FingerprintRuleYaml(const FingerprintSpec& rule) {
  std::string out = "fingerprint_rule:\n";
  fmt::format_to(std::back_inserter(out), "  id: {}\n  confidence: 60\n", rule.id);
  AppendQuoted(out, "  ", "message", rule.message);
  // The fixed key src_ip means that the host section is written even when hostType is empty.
  AppendHost(out, HostSpec{"src_ip", "", rule.hostType, ""});
  AppendAttribute(out, AttributeSpec{"software", "AssetKey_Os", "", rule.os, "", ""});
  if (!rule.ipFlags.empty()) {
    AppendField(out, "  ", "ip_flags", FlowList(rule.ipFlags));
  }
  // Written even when there are no flags, then as [], unlike ip_flags, tcp_options and quirks,
  // which are left out when empty.
  AppendField(out, "  ", "tcp_flags", FlowList(rule.tcpFlags));
  AppendField(out, "  ", "ttl", rule.ttl);
  AppendField(out, "  ", "mtu", rule.mtu);
  AppendField(out, "  ", "tcp_win_size", rule.winSize);
  if (!rule.tcpOptions.empty()) {
    AppendField(out, "  ", "tcp_options", QuotedFlowList(rule.tcpOptions));
  }
  if (!rule.quirks.empty()) {
    AppendField(out, "  ", "quirks", QuotedFlowList(rule.quirks));
  }
  return out;
}

}  // namespace asset_discovery::bench

#include "nmap_probe_rules.h"

#include <fmt/format.h>
#include <hs.h>

#include <algorithm>
#include <boost/regex.hpp>
#include <cstdint>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "pattern_literal.h"
#include "rules/asset_attribute.h"

namespace asset_discovery::bench {
namespace {

constexpr uint32_t kConfidence = 50;

struct MatchLine {
  std::string service;
  std::string pattern;
  bool caseless = false;
  bool dotAll = false;
  std::optional<std::string> product;
};

bool StartsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// Reads the blank-separated fields "p/text/", "v|text|", "cpe:/text/a" and the like that follow
// a pattern; false when one is cut short or has an unknown tag.
bool ReadVersionFields(std::string_view text, std::optional<std::string>& product) {
  for (std::size_t at = text.find_first_not_of(' '); at != std::string_view::npos;
       at = text.find_first_not_of(' ', at)) {
    const bool cpe = StartsWith(text.substr(at), "cpe:");
    const std::size_t open = at + (cpe ? 4 : 1);
    if ((!cpe && std::string_view("pvihod").find(text[at]) == std::string_view::npos) ||
        open >= text.size()) {
      return false;
    }
    const std::size_t close = text.find(text[open], open + 1);
    if (close == std::string_view::npos) {
      return false;
    }
    if (text[at] == 'p') {
      product = std::string(text.substr(open + 1, close - open - 1));
    }
    at = close + 1;
    if (cpe && at < text.size() && text[at] == 'a') {
      ++at;
    }
  }
  return true;
}

// "match <service> m<d><pattern><d>[is] <version info>", softmatch alike; none when unreadable.
// The pattern ends at the next delimiter, as nmap reads it: a delimiter cannot be escaped.
std::optional<MatchLine> ParseMatchLine(std::string_view line) {
  const std::size_t serviceStart = line.find(' ') + 1;
  const std::size_t serviceEnd = line.find(' ', serviceStart);
  if (serviceEnd == std::string_view::npos || serviceEnd + 2 >= line.size() ||
      line[serviceEnd + 1] != 'm') {
    return std::nullopt;
  }
  const std::size_t patternStart = serviceEnd + 3;
  const std::size_t patternEnd = line.find(line[serviceEnd + 2], patternStart);
  if (patternEnd == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t flagsEnd = std::min(line.find_first_not_of("is", patternEnd + 1), line.size());
  if (flagsEnd < line.size() && line[flagsEnd] != ' ') {
    return std::nullopt;
  }
  const std::string_view flags = line.substr(patternEnd + 1, flagsEnd - patternEnd - 1);
  MatchLine match{std::string(line.substr(serviceStart, serviceEnd - serviceStart)),
                  std::string(line.substr(patternStart, patternEnd - patternStart)),
                  flags.find('i') != std::string_view::npos,
                  flags.find('s') != std::string_view::npos,
                  {}};
  if (!ReadVersionFields(line.substr(flagsEnd), match.product)) {
    return std::nullopt;
  }
  return match;
}

// "tcp" or "udp" for a "Probe TCP|UDP <name> q|...|" line; empty for another protocol.
std::string ProbeProtocol(std::string_view line) {
  if (StartsWith(line, "Probe TCP ")) {
    return "tcp";
  }
  return StartsWith(line, "Probe UDP ") ? "udp" : "";
}

// The line's flags as the letters of both Hyperscan and inline options.
std::string FlagLetters(const MatchLine& line) {
  return fmt::format("{}{}", line.caseless ? "i" : "", line.dotAll ? "s" : "");
}

// The engine compiles attribute patterns caseless, with "." matching line feeds and "^" and "$"
// at every line; nmap reads its patterns as PCRE does, with only the line's flags set.
std::string CapturePattern(const MatchLine& line) {
  const std::string cleared =
      fmt::format("{}{}m", line.caseless ? "" : "i", line.dotAll ? "" : "s");
  return fmt::format("\\A(?{}-{}){}", FlagLetters(line), cleared, line.pattern);
}

bool BoostCompiles(const std::string& pattern) {
  try {
    AttributePattern::Compile(pattern);
    return true;
  } catch (const boost::regex_error&) {
    return false;
  }
}

// The line's pattern alone, with the flags the engine gives it; the engine compiles all prefilters
// of a protocol class together, and one that fails fails the whole factory.
bool HyperscanCompiles(const MatchLine& line) {
  const unsigned flags = HS_FLAG_SINGLEMATCH | (line.caseless ? HS_FLAG_CASELESS : 0u) |
                         (line.dotAll ? HS_FLAG_DOTALL : 0u);
  hs_database_t* database = nullptr;
  hs_compile_error_t* error = nullptr;
  const bool compiled = hs_compile(line.pattern.c_str(), flags, HS_MODE_BLOCK, nullptr, &database,
                                   &error) == HS_SUCCESS;
  hs_free_database(database);
  hs_free_compile_error(error);
  return compiled;
}

std::optional<PrefilterSpec> ChoosePrefilter(const MatchLine& line, PrefilterChoice choice) {
  if (choice == PrefilterChoice::kPatternWhereHyperscanCompilesIt && HyperscanCompiles(line)) {
    return PrefilterSpec{line.pattern, FlagLetters(line)};
  }
  const std::string literal = LongestRequiredLiteral(line.pattern);
  if (literal.empty()) {
    return std::nullopt;
  }
  return PrefilterSpec{HyperscanLiteral(literal), line.caseless ? "i" : ""};
}

AssetRuleSpec MatchRule(const MatchLine& line, const std::string& protocol,
                        const PrefilterSpec& prefilter, const std::string& capturePattern) {
  AssetRuleSpec rule =
      PatternRule("nmap " + line.service, {protocol}, HostSpec{"src_ip", "server", "", ""},
                  prefilter.pattern, prefilter.flags);
  rule.confidence = kConfidence;
  rule.assets.push_back(Captured("AssetKey_SoftwareVersion", capturePattern));
  if (line.product && !line.product->empty() && line.product->find('$') == std::string::npos) {
    rule.assets.push_back(Described("AssetKey_SoftwareModel", *line.product));
  }
  return rule;
}

// What the engine's duplicate test compares of two converted rules.
std::string RuleContent(const AssetRuleSpec& rule) {
  std::string content = rule.protocols.front();
  for (const std::string& part : {rule.prefilters.front().pattern, rule.prefilters.front().flags,
                                  rule.assets.front().pattern, rule.assets.back().description}) {
    content += '\0';
    content += part;
  }
  return content;
}

class Converter {
 public:
  explicit Converter(PrefilterChoice choice) : choice_(choice) {}

  void ReadLine(std::string_view line) {
    ++result_.linesRead;
    if (StartsWith(line, "Probe ")) {
      protocol_ = ProbeProtocol(line);
    } else if (StartsWith(line, "match ") || StartsWith(line, "softmatch ")) {
      ++result_.matchLines;
      ConvertMatchLine(line);
    }
  }

  ProbeRules Result() && { return std::move(result_); }

 private:
  void ConvertMatchLine(std::string_view text) {
    const std::optional<MatchLine> line = ParseMatchLine(text);
    if (!line) {
      return Skip("unreadable line");
    }
    if (protocol_.empty()) {
      return Skip("not under a TCP or UDP probe");
    }
    const std::string capturePattern = CapturePattern(*line);
    if (!BoostCompiles(capturePattern)) {
      return Skip("pattern refused by Boost.Regex");
    }
    const std::optional<PrefilterSpec> prefilter = ChoosePrefilter(*line, choice_);
    if (!prefilter) {
      return Skip(choice_ == PrefilterChoice::kLiteral
                      ? "no required literal"
                      : "no required literal, and Hyperscan refuses the pattern");
    }
    AssetRuleSpec rule = MatchRule(*line, protocol_, *prefilter, capturePattern);
    if (!contents_.insert(RuleContent(rule)).second) {
      return Skip("same rule as an earlier line");
    }
    result_.patternPrefilters += prefilter->pattern == line->pattern ? 1 : 0;
    rule.id = static_cast<uint32_t>(result_.rules.size() + 1);
    result_.rules.push_back(std::move(rule));
  }

  void Skip(const std::string& reason) { ++result_.skippedLines[reason]; }

  PrefilterChoice choice_;
  std::string protocol_;  // of the probe the lines belong to; empty before the first one
  std::set<std::string> contents_;
  ProbeRules result_;
};

}  // namespace

ProbeRules ConvertServiceProbes(std::istream& probes, PrefilterChoice choice) {
  Converter converter(choice);
  std::string line;
  while (std::getline(probes, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    converter.ReadLine(line);
  }
  return std::move(converter).Result();
}

}  // namespace asset_discovery::bench

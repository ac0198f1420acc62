#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rules/keyword_tables.h"
#include "yaml/yaml_convert.h"

// The pieces of a fingerprint rule's BPF filter expression, one per feature of the rule, in the
// filter language of libpcap. Every operation is a pure function of its arguments; `id` is the
// rule id, used only in messages. Refusals are AssetException with "Invalid fingerprint rule
// format. " messages. The text-to-number conversions are std::stoi: std::invalid_argument and
// std::out_of_range reach the caller unchanged.
namespace asset_discovery::FingerprintRules {

// TTL tests on ip[8], joined by " or ": a two-number entry is a range (0 <= low < high <= 255),
// any other entry one equality test per number (0 to 255). Empty for no numbers.
std::string CompileTtl(uint32_t id, const YamlIntMatrix& ttl);

// Window-size tests on tcp[14:2], joined by " or ": a two-text entry is a decimal range
// (low < high, both below 65536), any other entry one test per text, a decimal value up to 65535
// or a window-size expression (see CompileWinSizeExpression).
std::string CompileWinSize(uint32_t id, const YamlTextMatrix& sizes, const YamlTextList& options,
                           const YamlIntList& mtu);

// One window-size expression, the whole text: "%N" (a multiple of N), "mss*N" (N times the MSS
// option of the same segment; needs "mss" in `options`) or "mtu*N" (N times one of the MTUs,
// each at most 9000). N below 65536, written in decimal. The result has no enclosing
// parentheses.
std::string CompileWinSizeExpression(uint32_t id, const std::string& expression,
                                     const YamlTextList& options, const YamlIntList& mtu);

// Splits an option entry "name [op] [number]" (op one of = * % +) into its parts. When the whole
// entry does not match, the outputs are left untouched.
void ParseTcpOption(uint32_t id, const std::string& entry, std::string& name, std::string& op,
                    std::string& number);

// The accessor "tcp[N:S]" of the value of the first option called `name` in the option layout,
// or the empty text when the list has none. Refuses an entry whose name is not a TCP option.
std::string FindTcpOptionValue(uint32_t id, std::string_view name, const YamlTextList& options);

// The tests of an option layout, and the data offset they require of every segment they accept
// (in 32-bit words: the layout's bytes rounded up, since TCP pads its options so), which the
// scanner uses to pass over rules a segment cannot meet.
struct TcpOptionLayout {
  std::string filter;
  int dataOffset = 0;
};

// The option layout: the data offset, each option's kind (and value when given, in decimal) at
// its place, and, for "eol+N", the end-of-options byte and N zero padding bytes after all other
// options.
TcpOptionLayout CompileTcpOptions(uint32_t id, const YamlTextList& options);

// Tests for the quirks words, joined by " and "; the masks are those of the rule's "ip_flags"
// and "tcp_flags" (kIpFlag*, kTcpFlag* bits), which some quirks require or exclude.
std::string CompileQuirks(uint32_t id, uint8_t ipFlagMask, uint8_t tcpFlagMask,
                          const YamlTextList& quirks);

// Replaces every occurrence of each macro of `macros` in `text` and test-compiles the result
// (ValidateBpf). An empty text is returned as it is, untested.
std::string ExpandBpfMacros(uint32_t id, const std::string& text, const BpfMacroTable& macros);

// Refuses `expanded` unless it is empty or compiles; the message shows `expanded` and `written`.
void ValidateBpf(uint32_t id, const std::string& expanded, const std::string& written);

// Appends `piece` to `joined`: as it is while `joined` is empty, else as " and (piece)" unless
// the piece is empty.
void JoinFilters(std::string& joined, const std::string& piece);

}  // namespace asset_discovery::FingerprintRules

/*
 * Builds the fingerprint rules as the product of a fixed table of TCP/IP stacks, a few MSS
 * variants and each stack's window scales, then appends a handful of hand-written scanner and
 * tunnel rules. FingerprintRules walks the table once for SYN and once for SYN+ACK; AddStackRules
 * picks the combinations, StackRule fills one spec per combination, and Layout and Expand write
 * the chosen numbers into the option texts. The table is the only shared state and is never
 * modified, so each call yields the same rules in the same order.
 */
#include <fmt/format.h>

#include <string>
#include <vector>

#include "rule_families.h"

namespace asset_discovery::bench {
namespace {

// One TCP/IP stack. Option layouts are written with "{mss}" and "{ws}" where the variants put
// the MSS value (or nothing) and the window scale.
struct Stack {
  const char* os;
  const char* hostType;
  const char* ttl;
  // When false, StackRule leaves ipFlags as a new spec has it; it adds no flag that asks for a
  // clear bit.
  bool dontFragment;
  bool idPlus;  // the IP identification of its segments is not zero
  std::vector<std::string> synOptions;
  // Goes into the rule unchanged. Only option layouts have placeholders, so a term such as mss*20
  // stays symbolic even in a rule that names MSS 1460.
  const char* synWindows;
  // Kept apart from synOptions because a stack may answer in another layout than it opens with, as
  // both newer Windows entries do.
  std::vector<std::string> synAckOptions;
  const char* synAckWindows;
  // Each value multiplies the stack's rules. A layout that contains "{ws}" needs at least one
  // value here, or the placeholder would be filled with 0.
  std::vector<int> windowScales;  // empty: the layouts have no window scale
};

// The table is built on the first call and lives until the program ends, so references to its
// entries stay valid.
const std::vector<Stack>& Stacks() {
  // The initializers are positional. Several neighbouring fields share a type, so swapping two of
  // them, such as os and hostType, still compiles and silently changes the rules.
  static const std::vector<Stack> stacks = {
      {"Linux 3.x-6.x",
       "HostType_Server",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "sok", "ts", "nop", "ws={ws}"},
       "[[mss*10], [mss*20], [29200], [64240]]",
       {"mss{mss}", "sok", "ts", "nop", "ws={ws}"},
       "[[28960], [65160], [43440], [mss*20]]",
       {7, 8, 9, 10}},
      {"Linux 2.6",
       "HostType_Server",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "sok", "ts", "nop", "ws={ws}"},
       "[[5840], [mss*4]]",
       {"mss{mss}", "sok", "ts", "nop", "ws={ws}"},
       "[[5792], [mss*4]]",
       {5, 6}},
      {"Linux without timestamps",
       "HostType_Other",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "nop", "sok", "nop", "ws={ws}"},
       "[[mss*44], [65535]]",
       {"mss{mss}", "nop", "nop", "sok", "nop", "ws={ws}"},
       "[[mss*44], [29200]]",
       {7, 9}},
      {"Android",
       "HostType_Mobile",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "sok", "ts", "nop", "ws={ws}"},
       "[[65535]]",
       {"mss{mss}", "sok", "ts", "nop", "ws={ws}"},
       "[[65160]]",
       {6, 8, 9}},
      {"Windows 7-11",
       "HostType_Workstation",
       "[[65, 128]]",
       true,
       true,
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "sok"},
       "[[8192], [64240], [65535]]",
       {"mss{mss}", "nop", "ws={ws}", "sok", "ts"},
       "[[8192], [65535]]",
       {2, 8}},
      {"Windows Server 2016-2022",
       "HostType_Server",
       "[[65, 128]]",
       true,
       true,
       {"mss{mss}", "nop", "ws={ws}", "sok", "ts"},
       "[[65535], [64240]]",
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "sok"},
       "[[65535], [8192]]",
       {8}},
      {"Windows XP",
       "HostType_Workstation",
       "[[65, 128]]",
       true,
       true,
       {"mss{mss}", "nop", "nop", "sok"},
       "[[65535], [64240], [16384]]",
       {"mss{mss}", "nop", "nop", "sok"},
       "[[65535], [64240], [16384]]",
       {}},
      {"macOS",
       "HostType_Laptop",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "ts", "sok", "eol+1"},
       "[[65535]]",
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "ts", "sok", "eol+1"},
       "[[65535]]",
       {3, 4, 5, 6}},
      {"iOS",
       "HostType_Mobile",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "ts", "sok", "eol+1"},
       "[['%1024']]",
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "ts", "sok", "eol+1"},
       "[['%1024']]",
       {6}},
      {"FreeBSD",
       "HostType_Server",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "ws={ws}", "sok", "ts"},
       "[[65535]]",
       {"mss{mss}", "nop", "ws={ws}", "sok", "ts"},
       "[[65535]]",
       {6, 9}},
      {"OpenBSD",
       "HostType_Firewall",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "nop", "sok", "nop", "ws={ws}", "nop", "nop", "ts"},
       "[[16384]]",
       {"mss{mss}", "nop", "nop", "sok", "nop", "ws={ws}", "nop", "nop", "ts"},
       "[[16384]]",
       {3, 6}},
      {"Solaris",
       "HostType_Server",
       "[[200, 255]]",
       true,
       false,
       {"nop", "nop", "ts", "mss{mss}", "nop", "ws={ws}", "nop", "nop", "sok"},
       "[[mss*37]]",
       {"nop", "nop", "ts", "mss{mss}", "nop", "ws={ws}", "nop", "nop", "sok"},
       "[[mss*37]]",
       {0, 1}},
      {"Juniper Junos",
       "HostType_Router",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "ws={ws}", "sok", "ts"},
       "[[16384]]",
       {"mss{mss}", "nop", "ws={ws}", "sok", "ts"},
       "[[16384]]",
       {0, 1}},
      {"HP JetDirect",
       "HostType_Printer",
       "[[33, 64]]",
       true,
       false,
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "ts", "nop", "nop", "sok"},
       "[[24820]]",
       {"mss{mss}", "nop", "ws={ws}", "nop", "nop", "ts", "nop", "nop", "sok"},
       "[[24820]]",
       {0}},
      {"VxWorks",
       "HostType_Plc",
       "[[33, 64]]",
       false,
       false,
       {"mss{mss}"},
       "[[8192], [4096]]",
       {"mss{mss}"},
       "[[8192], [4096]]",
       {}},
      {"Siemens S7 stack",
       "HostType_Plc",
       "[[30], [60]]",
       false,
       false,
       {"mss{mss}"},
       "[[8192], [2048]]",
       {"mss{mss}"},
       "[[8192], [2048]]",
       {}},
      {"Schneider Modicon stack",
       "HostType_Plc",
       "[[33, 64]]",
       false,
       false,
       {"mss{mss}"},
       "[[4380], [8760]]",
       {"mss{mss}"},
       "[[4380], [8760]]",
       {}},
      {"Rockwell ControlLogix stack",
       "HostType_Plc",
       "[[33, 64]]",
       false,
       false,
       {"mss{mss}"},
       "[[4096], [5840]]",
       {"mss{mss}"},
       "[[4096], [5840]]",
       {}},
      {"lwIP",
       "HostType_Other",
       "[[129, 255]]",
       false,
       false,
       {"mss{mss}"},
       "[[mss*4], [2144]]",
       {"mss{mss}"},
       "[[mss*4], [2144]]",
       {}},
      {"Cisco IOS",
       "HostType_Router",
       "[[129, 255]]",
       false,
       false,
       {"mss{mss}"},
       "[[4128]]",
       {"mss{mss}"},
       "[[4128], [16384]]",
       {}},
      {"Embedded stack without options",
       "HostType_Other",
       "[[33, 64], [129, 255]]",
       false,
       false,
       {},
       "[[512], [1024], [2048], [4096], [8192]]",
       {},
       "[[512], [1024], [4096]]",
       {}},
  };
  return stacks;
}

// The MSS values that the variants name, and nothing (any MSS) last.
constexpr const char* kMssVariants[] = {"=1460", "=1440", "=1380", ""};

// Replaces the first occurrence of each placeholder and returns other options, such as "nop",
// untouched. "mss{mss}" becomes "mss=1460" with "=1460" and plain "mss" with the empty variant;
// "ws={ws}" with 7 becomes "ws=7".
std::string Expand(const std::string& option, const char* mss, int windowScale) {
  std::string text = option;
  if (const auto at = text.find("{mss}"); at != std::string::npos) {
    // 5 is the length of "{mss}", and the 4 below that of "{ws}"; both must change if the
    // placeholders are renamed.
    text.replace(at, 5, mss);
  }
  if (const auto at = text.find("{ws}"); at != std::string::npos) {
    text.replace(at, 4, std::to_string(windowScale));
  }
  return text;
}

// Keeps order and repeated nops, since some stacks differ only in how the same options are
// arranged. An empty list gives an empty layout.
std::vector<std::string> Layout(const std::vector<std::string>& options, const char* mss,
                                int windowScale) {
  std::vector<std::string> layout;
  for (const std::string& option : options) {
    layout.push_back(Expand(option, mss, windowScale));
  }
  return layout;
}

// synAck selects the option layout, the windows and the TCP flags together, so a rule never mixes
// the two directions. windowScale has no effect for a stack without window scales.
FingerprintSpec StackRule(const Stack& stack, bool synAck, const char* mss, int windowScale) {
  FingerprintSpec rule;
  // The suffix tells a stack's variants apart: MSS "=1460" and scale 7 give "Linux 3.x-6.x SYN
  // mss=1460 ws 7". Without scales the ws part is dropped, so the placeholder 0 never shows.
  const std::string variant = stack.windowScales.empty()
                                  ? fmt::format(" mss{}", mss)
                                  : fmt::format(" mss{} ws {}", mss, windowScale);
  rule.message = fmt::format("{} {}{}", stack.os, synAck ? "SYN+ACK" : "SYN", variant);
  rule.os = stack.os;
  rule.hostType = stack.hostType;
  if (stack.dontFragment) {
    rule.ipFlags = {"df"};
  }
  // The vector type is spelled out because a braced list cannot be an operand of the conditional
  // operator.
  rule.tcpFlags = synAck ? std::vector<std::string>{"syn", "ack"} : std::vector<std::string>{"syn"};
  rule.ttl = stack.ttl;
  rule.winSize = synAck ? stack.synAckWindows : stack.synWindows;
  rule.tcpOptions = Layout(synAck ? stack.synAckOptions : stack.synOptions, mss, windowScale);
  if (stack.idPlus) {
    rule.quirks = {"id+"};
  }
  return rule;
}

// Appends one rule per MSS variant and window scale. Four variants and the four scales of the
// first Linux entry make 16 rules per direction.
void AddStackRules(const Stack& stack, bool synAck, std::vector<FingerprintSpec>& rules) {
  // Tests only for an empty layout, which is enough while every non-empty layout in the table has
  // an "{mss}" entry.
  const bool hasMss = !(synAck ? stack.synAckOptions : stack.synOptions).empty();
  for (const char* mss : kMssVariants) {
    // Without options the variants would differ in nothing but their message, so only the empty
    // one, last in the list, is kept and the stack gets one rule.
    if (!hasMss && *mss != '\0') {
      continue;
    }
    if (stack.windowScales.empty()) {
      rules.push_back(StackRule(stack, synAck, mss, 0));
      continue;
    }
    for (const int windowScale : stack.windowScales) {
      rules.push_back(StackRule(stack, synAck, mss, windowScale));
    }
  }
}

// Scanners send bare SYNs with small windows; a SYN scan with a window per MTU multiple too.
void AddScannerRules(std::vector<FingerprintSpec>& rules) {
  // Each window yields two rules, one with a lone MSS option and one with no options, eight in
  // all.
  for (const int window : {1024, 2048, 3072, 4096}) {
    FingerprintSpec rule;
    rule.message = fmt::format("Port scanner SYN window {}", window);
    rule.os = "Port scanner";
    rule.hostType = "HostType_Workstation";
    rule.tcpFlags = {"syn"};
    rule.ttl = "[[33, 64]]";
    rule.winSize = fmt::format("[[{}]]", window);
    rule.tcpOptions = {"mss=1460"};
    // Copied, not moved, because the same object is then altered into the second rule.
    rules.push_back(rule);
    rule.message += " without options";
    rule.tcpOptions.clear();
    rules.push_back(std::move(rule));
  }
  FingerprintSpec mtu;
  mtu.message = "Tunnel endpoint SYN";
  mtu.os = "Tunnel endpoint";
  mtu.hostType = "HostType_Gateway";
  mtu.ipFlags = {"df"};
  mtu.tcpFlags = {"syn"};
  mtu.ttl = "[[33, 64]]";
  // The only rule here that sets mtu; its window is written in terms of that value.
  mtu.mtu = "[1400, 1420, 1480]";
  mtu.winSize = "[[mtu*4]]";
  // "mss" without a number is the form Expand produces for the empty MSS variant.
  mtu.tcpOptions = {"mss", "nop", "nop", "sok"};
  rules.push_back(std::move(mtu));
}

}  // namespace

std::vector<FingerprintSpec> FingerprintRules() {
  std::vector<FingerprintSpec> rules;
  // All SYN rules come first, then all SYN+ACK rules, with the scanner and tunnel rules at the
  // end; swapping the loops would interleave the directions per stack.
  for (const bool synAck : {false, true}) {
    for (const Stack& stack : Stacks()) {
      AddStackRules(stack, synAck, rules);
    }
  }
  AddScannerRules(rules);
  return rules;
}

}  // namespace asset_discovery::bench

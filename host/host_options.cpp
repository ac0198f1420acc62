/*
 * Turns the command line into HostOptions and supplies the usage text. ParseOptions walks the
 * arguments with one index and sorts them into captures and options; ParseOption tries the flags
 * first, then the options with a value, and advances that index when the value is a separate
 * argument. Problems surface as UsageError, and the required arguments are checked only after the
 * whole line has been read.
 */
#include "host/host_options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

namespace asset_discovery::host {
namespace {

// Parses into 64 bits and checks the range before narrowing, so 256 for a uint8_t is refused
// instead of wrapping to 0. Only plain decimal digits pass: from_chars takes no sign or leading
// space for an unsigned type, and `stop != end` refuses trailing text such as "8x".
template <typename Number>
Number ParseNumber(std::string_view option, std::string_view text, Number low, Number high) {
  uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end || value < low || value > high) {
    throw UsageError("option " + std::string(option) + " takes a number from " +
                     std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                     std::string(text) + "\"");
  }
  return static_cast<Number>(value);
}

// Each name here needs its own branch in SetValue, whose final else handles --trace-level and
// would also catch a name that was added only here.
constexpr std::array<std::string_view, 8> kValueOptions{
    "--library",  "--api",  "--rules",       "--protocol-stacks", "--product-attributes",
    "--settings", "--area", "--trace-level",
};

bool TakesValue(std::string_view name) {
  return std::find(kValueOptions.begin(), kValueOptions.end(), name) != kValueOptions.end();
}

// `name` is one of kValueOptions.
void SetValue(HostOptions& options, std::string_view name, std::string_view value) {
  // A repeated option overwrites the earlier value, so the last one wins.
  if (name == "--library") {
    options.library = value;
  } else if (name == "--api") {
    options.api = ParseNumber<unsigned>(name, value, 1, 8);
  } else if (name == "--rules") {
    options.rules = value;
  } else if (name == "--protocol-stacks") {
    options.protocolStacks = value;
  } else if (name == "--product-attributes") {
    options.productAttributes = value;
  } else if (name == "--settings") {
    options.settings = value;
  } else if (name == "--area") {
    options.area = ParseNumber<uint8_t>(name, value, 0, 255);
  } else {
    options.traceLevel = ParseNumber<uint32_t>(name, value, 0, UINT32_MAX);
  }
}

// The flag `name` set in `options`; false when `name` is no flag.
bool SetFlag(HostOptions& options, std::string_view name) {
  if (name == "--profile") {
    options.profile = true;
  } else if (name == "--progress") {
    options.progress = true;
  } else if (name == "--help" || name == "-h") {
    options.help = true;
  } else {
    return false;
  }
  return true;
}

// Reads one argument that starts with '-'; moves `next` past a value it takes.
void ParseOption(HostOptions& options, std::string_view argument,
                 std::span<const char* const> arguments, size_t& next) {
  // Splits at the first '=', so "--rules=a=b" gives the name "--rules" and the value "a=b".
  // Without '=', substr up to npos keeps the whole argument as the name.
  const size_t equals = argument.find('=');
  const std::string_view name = argument.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  // Flags come first because they must not consume the following argument; "--profile=1" is
  // recognized as a flag and then refused for its value.
  if (SetFlag(options, name)) {
    if (hasValue) {
      throw UsageError("option " + std::string(name) + " takes no value");
    }
    return;
  }
  if (!TakesValue(name)) {
    throw UsageError("unknown option \"" + std::string(argument) + "\"");
  }
  if (hasValue) {
    SetValue(options, name, argument.substr(equals + 1));
  } else if (next < arguments.size()) {
    // The following argument is taken whatever it looks like, so "--rules --profile" reads
    // "--profile" as the path. The increment keeps ParseOptions from seeing it again.
    SetValue(options, name, arguments[next++]);
  } else {
    throw UsageError("option " + std::string(name) + " needs a value");
  }
}

}  // namespace

HostOptions ParseOptions(std::span<const char* const> arguments) {
  HostOptions options;
  bool optionsEnded = false;
  for (size_t next = 0; next < arguments.size();) {
    const std::string_view argument = arguments[next++];
    // The size test sends an empty argument and a lone "-" to the captures, and guards
    // argument[0]. libpcap reads "-" as standard input.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      options.captures.emplace_back(argument);
    } else if (argument == "--") {
      // Everything after "--" is a capture, which allows file names that start with '-'.
      optionsEnded = true;
    } else {
      ParseOption(options, argument, arguments, next);
    }
  }
  // Help returns before the checks for required arguments, so "--help" alone is enough.
  if (options.help) {
    return options;
  }
  // An empty path stands for a missing option, so "--rules=" ends here too.
  if (options.rules.empty()) {
    throw UsageError("no rules archive: pass --rules <zip>");
  }
  if (options.captures.empty()) {
    throw UsageError("no capture file given");
  }
  return options;
}

// The ranges and defaults in this text repeat those in SetValue, HostOptions and ReadFactoryTexts,
// and have to be changed together with them.
std::string UsageText(const std::string& program) {
  return "usage: " + program + R"( --rules <zip> [options] <capture.pcap|pcapng>...

Loads the asset-discovery plug-in, creates a factory from the rules archive and scans every
frame of the captures. Prints one JSON object per report, then a summary object.

  --library <path>             the plug-in (default: libasset_discovery.so of the build, else
                               beside this program)
  --api <1..8>                 plug-in interface version to drive (default 8)
  --rules <zip>                rules archive (required)
  --protocol-stacks <yaml>     protocol stack table (default: a small built-in table)
  --product-attributes <yaml>  product attributes (default: "attributes: []")
  --settings <yaml>            factory settings (default: empty, or with --profile
                               "enableProfiling: true")
  --area <0..255>              product area (default 255: every rule)
  --trace-level <n>            write trace lines up to this level to stderr: 300 errors
                               (default), 500 warnings, 700 info, 800 debug
  --profile                    print the profiler counters in the summary
  --progress                   progress lines on stderr even when it is not a terminal
  -h, --help                   this text
)";
}

}  // namespace asset_discovery::host

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace asset_discovery::host {

// A command line the program cannot run with; the message says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct HostOptions {
  std::optional<std::filesystem::path> library;  // absent: the library built beside the program
  unsigned api = 8;
  std::filesystem::path rules;
  // Absent: the built-in texts (host_texts.h).
  std::optional<std::filesystem::path> protocolStacks;
  std::optional<std::filesystem::path> productAttributes;
  std::optional<std::filesystem::path> settings;
  uint8_t area = 255;  // every rule, whatever its product areas
  // Trace lines up to this level are written: 300 errors, 500 warnings, 700 info, 800 debug.
  uint32_t traceLevel = 300;
  bool profile = false;
  bool progress = false;  // progress lines even when stderr is not a terminal
  bool help = false;
  std::vector<std::filesystem::path> captures;
};

// `arguments` without the program name. Throws UsageError; with --help the other arguments are
// not checked.
HostOptions ParseOptions(std::span<const char* const> arguments);

std::string UsageText(const std::string& program);

}  // namespace asset_discovery::host

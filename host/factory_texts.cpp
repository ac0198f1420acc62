/*
 * Collects the four texts for factory creation from files or built-in defaults. Only the rules
 * archive has no default; the other three go through ReadOr, which falls back when the option is
 * absent. A path that cannot be opened ends in FailToRead, whose message carries the kind of text
 * and the path.
 */
#include "host/factory_texts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace asset_discovery::host {
namespace {

// The protocol stacks most industrial sites show, by their usual ports.
constexpr const char* kDefaultProtocolStackTable = R"(industrial:
  modbus: 502
  s7comm: 102
  enip: 44818
  dnp3: 20000
  bacnet: 47808
  iec104: 2404
  profinet: 34962
it:
  http: 80
  https: 443
  snmp: 161
  smb: 445
)";

constexpr const char* kEmptyProductAttributes = "attributes: []\n";
constexpr const char* kProfilingSettings = "enableProfiling: true\n";

[[noreturn]] void FailToRead(const std::filesystem::path& path, const char* what,
                             const std::string& reason) {
  throw std::runtime_error(std::string("cannot read ") + what + " \"" + path.string() +
                           "\": " + reason);
}

std::string ReadFile(const std::filesystem::path& path, const char* what) {
  std::error_code error;
  // On Linux a directory can be opened as a stream and fails only when read, so it is refused
  // first. The error_code overload keeps a missing path from throwing here; the open below reports
  // it.
  if (std::filesystem::is_directory(path, error)) {
    FailToRead(path, what, "it is a directory");
  }
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    FailToRead(path, what, std::strerror(errno));
  }
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) {
    FailToRead(path, what, "read error");
  }
  return std::move(text).str();
}

std::string ReadOr(const std::optional<std::filesystem::path>& path, const char* what,
                   std::string fallback) {
  // Only an absent option selects the fallback; a named file that is empty yields an empty text.
  return path ? ReadFile(*path, what) : fallback;
}

}  // namespace

FactoryTexts ReadFactoryTexts(const HostOptions& options) {
  FactoryTexts texts;
  texts.rulesArchive = ReadFile(options.rules, "rules archive");
  texts.protocolStackTable =
      ReadOr(options.protocolStacks, "protocol stack table", kDefaultProtocolStackTable);
  texts.productAttributes =
      ReadOr(options.productAttributes, "product attributes", kEmptyProductAttributes);
  // A named settings file is used as it is: --profile changes only the fallback and adds nothing
  // to the file's text.
  texts.settings = ReadOr(options.settings, "settings", options.profile ? kProfilingSettings : "");
  return texts;
}

}  // namespace asset_discovery::host

#include <fmt/format.h>
#include <boost/regex.hpp>

#include <iterator>
#include <stdexcept>
#include <string>

#include "fingerprint/bpf_filter_builder.h"
#include "fingerprint/filter_numbers.h"
#include "fingerprint/fingerprint_error.h"
#include "rules/rule_vocabulary.h"

namespace asset_discovery::FingerprintRules {

namespace {

// Options start right after the fixed 20-byte TCP header.
constexpr int kFirstOptionOffset = 20;
// A value sits two bytes into its option, after the kind and length bytes.
constexpr int kValueOffset = 2;
constexpr int kMaxEolPadding = 255;

// Name, operator and number of one "tcp_options" entry.
constexpr const char* kOptionEntryPattern = R"re(([A-Za-z]+)\s*([=*%+])?\s*([0-9]+)?)re";

const boost::regex& OptionEntry() {
  static const boost::regex expression(kOptionEntryPattern);
  return expression;
}

struct OptionEntryParts {
  std::string name;
  std::string op;
  std::string number;
  TcpOptionInfo info;
};

// Parses an entry and looks its name up; an entry that does not parse has no name to find.
OptionEntryParts ReadOptionEntry(uint32_t id, const std::string& entry) {
  OptionEntryParts parts{};
  ParseTcpOption(id, entry, parts.name, parts.op, parts.number);
  const auto info = FindKeyword(TcpOptionTable(), parts.name);
  if (!info) {
    ThrowAssetException("Invalid fingerprint rule format. Bad tcp option \"{}\" for rule id \"{}\"",
                        entry, id);
  }
  parts.info = *info;
  return parts;
}

const char* AndOpening(const std::string& tests) {
  return tests.empty() ? "(" : " and (";
}

int ReadEolPadding(uint32_t id, const std::string& entry, const OptionEntryParts& parts) {
  if (parts.op != "+" || parts.number.empty()) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Invalid tcp option \"{}\" for rule id \"{}\"", entry, id);
  }
  const int padding = std::stoi(parts.number);
  if (padding > kMaxEolPadding) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Invalid eol value \"{}\" for option \"{}\" for rule id "
        "\"{}\". Max value of eol \"{}\"",
        padding, entry, id, kMaxEolPadding);
  }
  return padding;
}

// The end-of-options byte at `offset` and zero tests over the padding after it, widest first.
void AppendEolTests(int offset, int padding, std::string& tests) {
  fmt::format_to(std::back_inserter(tests), "{0}tcp[{1}] == 0)", AndOpening(tests), offset);
  int position = offset + 1;
  for (int left = padding; left > 0;) {
    const int size = left >= 4 ? 4 : (left >= 2 ? 2 : 1);
    fmt::format_to(std::back_inserter(tests), "and (tcp[{0}:{1}] == 0)", position, size);
    position += size;
    left -= size;
  }
}

// The tests of an option layout and the offset of the first byte behind it.
struct OptionLayout {
  std::string tests;
  int end = kFirstOptionOffset;
};

OptionLayout LayOutOptions(uint32_t id, const YamlTextList& options) {
  OptionLayout layout;
  std::string& tests = layout.tests;
  bool eolSeen = false;
  int padding = 0;
  for (const std::string& entry : options) {
    const OptionEntryParts parts = ReadOptionEntry(id, entry);
    if (parts.name == "eol") {
      if (eolSeen) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Eol already defined for rule id \"{}\"", id);
      }
      padding = ReadEolPadding(id, entry, parts);
      eolSeen = true;
      continue;
    }
    fmt::format_to(std::back_inserter(tests), "{0}tcp[{1}] == {2})", AndOpening(tests), layout.end,
                   static_cast<unsigned>(parts.info.kind));
    if (!parts.number.empty() && parts.info.kind != kTcpOptionNop.kind) {
      fmt::format_to(std::back_inserter(tests), " and (tcp[{0}:{1}] == {2})",
                     layout.end + kValueOffset, static_cast<unsigned>(parts.info.valueSize),
                     DecimalNumberText(parts.number));
    }
    layout.end += parts.info.length;
  }
  if (eolSeen) {
    AppendEolTests(layout.end, padding, tests);
    layout.end += padding + 1;
  }
  return layout;
}

// TCP pads its options to whole 32-bit words, so a layout ending inside a word still takes it.
int DataOffsetWords(int layoutEnd) {
  return (layoutEnd + 3) / 4;
}

}  // namespace

void ParseTcpOption(uint32_t id, const std::string& entry, std::string& name, std::string& op,
                    std::string& number) {
  boost::smatch parts;
  try {
    if (!boost::regex_match(entry, parts, OptionEntry())) {
      return;
    }
  } catch (const std::runtime_error& error) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad regex match \"{}\" for rule id \"{}\" ({})",
        kOptionEntryPattern, id, error.what());
  }
  name = parts[1].str();
  op = parts[2].str();
  number = parts[3].str();
}

std::string FindTcpOptionValue(uint32_t id, std::string_view name, const YamlTextList& options) {
  int offset = kFirstOptionOffset;
  for (const std::string& entry : options) {
    const OptionEntryParts parts = ReadOptionEntry(id, entry);
    if (parts.name == name && parts.info.kind != kTcpOptionNop.kind) {
      return fmt::format("tcp[{0}:{1}]", offset + kValueOffset,
                         static_cast<unsigned>(parts.info.valueSize));
    }
    offset += parts.info.length;
  }
  return {};
}

TcpOptionLayout CompileTcpOptions(uint32_t id, const YamlTextList& options) {
  const OptionLayout layout = LayOutOptions(id, options);
  const int dataOffset = DataOffsetWords(layout.end);
  return {fmt::format("((tcp[12] >> 4) == {0}){1}{2}", dataOffset,
                      layout.end > kFirstOptionOffset ? " and " : "", layout.tests),
          dataOffset};
}

}  // namespace asset_discovery::FingerprintRules

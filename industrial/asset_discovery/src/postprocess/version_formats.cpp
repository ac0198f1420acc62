#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>

#include <fmt/format.h>

#include "postprocess/post_process_functions.h"

namespace asset_discovery {
namespace {

// Formats into an inline buffer and copies into the text's own storage, which a short version
// text already has.
template <typename... Args>
void AssignFormatted(std::string& text, fmt::format_string<Args...> format, Args... args) {
  fmt::memory_buffer buffer;
  fmt::vformat_to(std::back_inserter(buffer), fmt::string_view{format},
                  fmt::make_format_args(args...));
  text.assign(buffer.data(), buffer.size());
}

unsigned ByteValue(char byte) {
  return static_cast<unsigned char>(byte);
}

// The C character classes are defined for unsigned char values only.
bool IsDigit(char byte) {
  return std::isdigit(static_cast<unsigned char>(byte)) != 0;
}

}  // namespace

void format_siemens_version(std::string& text) {
  if (text.size() != 3) {
    return;
  }
  AssignFormatted(text, "v{}.{}.{}", ByteValue(text[0]), ByteValue(text[1]), ByteValue(text[2]));
}

void format_rockwell_version(std::string& text) {
  if (text.size() != 2) {
    return;
  }
  AssignFormatted(text, "v{}.0{}", ByteValue(text[0]), ByteValue(text[1]));
}

void format_modicon_version(std::string& text) {
  if (text.size() != 2) {
    return;
  }
  AssignFormatted(text, "v{:x}.{:x}", ByteValue(text[1]), ByteValue(text[0]));
}

void format_printable_version(std::string& text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) {
    return;
  }
  const std::string& d = text;
  switch (text.size()) {
    case 2:
      AssignFormatted(text, "v{}.{}", d[0], d[1]);
      break;
    case 3:
      if (d[0] == '0') {
        AssignFormatted(text, "v0{}.{}", d[1], d[2]);
      } else {
        AssignFormatted(text, "v{}.{}.{}", d[0], d[1], d[2]);
      }
      break;
    case 4:
      if (d[0] == '0') {
        AssignFormatted(text, "v0{}.{}{}", d[1], d[2], d[3]);
      } else {
        AssignFormatted(text, "v{}.{}.{}.{}", d[0], d[1], d[2], d[3]);
      }
      break;
    case 5:
      AssignFormatted(text, "v{}.{}{}.{}{}", d[0], d[1], d[2], d[3], d[4]);
      break;
    case 6:
      AssignFormatted(text, "v{}{}.{}{}.{}{}", d[0], d[1], d[2], d[3], d[4], d[5]);
      break;
    case 8:
      AssignFormatted(text, "v{}{}.{}{}.{}{}.{}{}", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
      break;
    case 9:
      AssignFormatted(text, "v{}{}{}.{}{}{}.{}{}{}", d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
                      d[8]);
      break;
    default:
      break;
  }
}

void format_binary_ver_to_text(std::string& text) {
  if (text.size() != 4) {
    text.clear();
    return;
  }
  AssignFormatted(text, "v{}.{}.{}.{}", ByteValue(text[3]), ByteValue(text[2]), ByteValue(text[1]),
                  ByteValue(text[0]));
}

}  // namespace asset_discovery

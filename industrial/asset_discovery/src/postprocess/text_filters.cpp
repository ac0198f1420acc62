#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>

#include <boost/algorithm/string/trim.hpp>

#include "postprocess/post_process_functions.h"

namespace asset_discovery {
namespace {

// The C character classes are defined for unsigned char values only.
bool IsPrintable(char byte) {
  return std::isprint(static_cast<unsigned char>(byte)) != 0;
}

unsigned ByteValue(char byte) {
  return static_cast<unsigned char>(byte);
}

bool IsNetbiosHalf(char byte) {
  return byte >= 'A' && byte <= 'P';
}

constexpr std::size_t kNetbiosEncodedSize = 32;

}  // namespace

void convert_to_hex(std::string& text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  const std::size_t size = text.size();
  text.resize(2 * size);
  // Back to front, so that each byte is read before its position is overwritten.
  for (std::size_t i = size; i-- > 0;) {
    const unsigned value = ByteValue(text[i]);
    text[2 * i] = kDigits[value >> 4];
    text[2 * i + 1] = kDigits[value & 0x0F];
  }
}

void convert_to_printable(std::string& text) {
  std::replace_if(
      text.begin(), text.end(), [](char byte) { return !IsPrintable(byte); }, ' ');
  const auto end = std::unique(text.begin(), text.end(),
                               [](char left, char right) { return left == ' ' && right == ' '; });
  text.erase(end, text.end());
  boost::algorithm::trim(text);
}

void delete_no_printable(std::string& text) {
  std::erase_if(text, [](char byte) { return !IsPrintable(byte); });
}

void convert_smb_name(std::string& text) {
  if (text.size() != kNetbiosEncodedSize) {
    return;
  }
  std::array<char, kNetbiosEncodedSize / 2> decoded{};
  std::size_t decoded_size = 0;
  for (std::size_t i = 0; i < kNetbiosEncodedSize; i += 2) {
    if (IsNetbiosHalf(text[i]) && IsNetbiosHalf(text[i + 1])) {
      decoded[decoded_size++] = static_cast<char>(((text[i] - 'A') << 4) | (text[i + 1] - 'A'));
    }
  }
  text.assign(decoded.data(), decoded_size);
  convert_to_printable(text);
}

void convert_from_str_with_len(std::string& text) {
  if (text.empty()) {
    return;
  }
  const std::size_t length = std::min<std::size_t>(ByteValue(text[0]), text.size() - 1);
  text.erase(0, 1);
  text.resize(length);
}

void convert_utf16_ascii_to_utf8(std::string& text) {
  if (text.size() < 2) {
    text.clear();
    return;
  }
  const std::size_t count = (ByteValue(text[0]) << 8) | ByteValue(text[1]);
  // Each taken unit shrinks to one byte written behind the units still to be read.
  std::size_t taken = 0;
  for (std::size_t unit = 2; unit + 1 < text.size() && taken < count; unit += 2) {
    if (text[unit] != '\0') {
      break;
    }
    const char low = text[unit + 1];
    text[taken++] = (low >= 0x20 && low <= 0x7E) ? low : ' ';
  }
  text.resize(taken);
}

}  // namespace asset_discovery

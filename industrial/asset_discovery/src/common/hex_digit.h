#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace asset_discovery {

// The value of a hexadecimal digit of either case; nothing for any other character.
constexpr std::optional<uint8_t> HexDigitValue(char c) {
  if (c >= '0' && c <= '9') {
    return static_cast<uint8_t>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<uint8_t>(c - 'a' + 10);
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<uint8_t>(c - 'A' + 10);
  }
  return std::nullopt;
}

// The value of the `digits` (at most 8) hexadecimal digits at `at` of `text`, or nothing when
// they are not all there.
constexpr std::optional<uint32_t> HexNumberAt(std::string_view text, std::size_t at,
                                              std::size_t digits) {
  if (at > text.size() || text.size() - at < digits) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (const char c : text.substr(at, digits)) {
    const std::optional<uint8_t> digit = HexDigitValue(c);
    if (!digit) {
      return std::nullopt;
    }
    value = value * 16 + *digit;
  }
  return value;
}

}  // namespace asset_discovery

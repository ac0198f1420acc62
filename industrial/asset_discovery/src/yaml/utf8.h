#pragma once

#include <string>

namespace asset_discovery {

inline constexpr char32_t kFirstSupplementary = 0x10000;  // the first code point of four bytes
inline constexpr char32_t kLastCodePoint = 0x10FFFF;

// Appends the UTF-8 form of `codePoint` (at most kLastCodePoint) to `to`.
inline void AppendUtf8(char32_t codePoint, std::string& to) {
  if (codePoint < 0x80) {
    to += static_cast<char>(codePoint);
    return;
  }
  if (codePoint < 0x800) {
    to += static_cast<char>(0xC0 | (codePoint >> 6));
  } else if (codePoint < kFirstSupplementary) {
    to += static_cast<char>(0xE0 | (codePoint >> 12));
    to += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  } else {
    to += static_cast<char>(0xF0 | (codePoint >> 18));
    to += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    to += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
  }
  to += static_cast<char>(0x80 | (codePoint & 0x3F));
}

}  // namespace asset_discovery

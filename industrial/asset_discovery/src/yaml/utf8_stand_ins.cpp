#include "yaml/utf8_stand_ins.h"

#include <algorithm>
#include <bitset>
#include <cstddef>
#include <optional>
#include <stdexcept>

#include <fmt/format.h>

#include "common/hex_digit.h"
#include "yaml/utf8.h"

namespace asset_discovery {

namespace {

// Stand-in blocks are the 128-aligned blocks of the supplementary planes, U+10000 to U+10FFFF;
// the last one, U+10FF80 to U+10FFFF, is taken when it is free.
constexpr std::size_t kBlockSize = 128;
constexpr std::size_t kBlockCount = (kLastCodePoint + 1 - kFirstSupplementary) / kBlockSize;
constexpr std::size_t kStandInLength = 4;  // every supplementary code point takes four bytes

using Blocks = std::bitset<kBlockCount>;

unsigned char ByteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence at the start of `text`, 0 when it is not one
// (overlong forms, surrogates and code points above U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text) {
  const unsigned char lead = ByteAt(text, 0);
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead < 0x80) {
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;
    high = lead == 0xED ? 0x9F : 0xBF;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;
  } else {
    return 0;
  }
  if (text.size() < length || ByteAt(text, 1) < low || ByteAt(text, 1) > high) {
    return 0;
  }
  for (std::size_t i = 2; i < length; ++i) {
    if (ByteAt(text, i) < 0x80 || ByteAt(text, i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

// The code point of the well-formed four-byte sequence at the start of `text`.
char32_t DecodeFourBytes(std::string_view text) {
  return static_cast<char32_t>((ByteAt(text, 0) & 0x07u) << 18 | (ByteAt(text, 1) & 0x3Fu) << 12 |
                               (ByteAt(text, 2) & 0x3Fu) << 6 | (ByteAt(text, 3) & 0x3Fu));
}

void TakeCodePoint(char32_t codePoint, Blocks& taken) {
  if (codePoint >= kFirstSupplementary && codePoint <= kLastCodePoint) {
    taken.set((codePoint - kFirstSupplementary) / kBlockSize);
  }
}

// Marks the blocks that a double-quoted escape could yield: \U with eight digits, and every
// code point that a \u high surrogate could begin. Every backslash counts, whether or not it
// stands in a double-quoted scalar, so this may take more blocks than needed, never fewer.
void TakeEscapedBlocks(std::string_view text, Blocks& taken) {
  for (std::size_t at = text.find('\\'); at != std::string_view::npos;
       at = text.find('\\', at + 1)) {
    if (at + 1 == text.size()) {
      break;
    }
    if (text[at + 1] == 'U') {
      if (const auto codePoint = HexNumberAt(text, at + 2, 8)) {
        TakeCodePoint(*codePoint, taken);
      }
    } else if (text[at + 1] == 'u') {
      const auto unit = HexNumberAt(text, at + 2, 4);
      if (unit && *unit >= 0xD800 && *unit <= 0xDBFF) {
        const char32_t first = kFirstSupplementary + ((*unit - 0xD800) << 10);
        for (char32_t codePoint = first; codePoint < first + 0x400; codePoint += kBlockSize) {
          TakeCodePoint(codePoint, taken);
        }
      }
    }
  }
}

// The first code point of the highest block that `text` does not take.
char32_t FreeBlock(std::string_view text) {
  Blocks taken;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = Utf8SequenceLength(text.substr(at));
    if (length == kStandInLength) {
      TakeCodePoint(DecodeFourBytes(text.substr(at)), taken);
    }
    at += length == 0 ? 1 : length;
  }
  TakeEscapedBlocks(text, taken);
  for (std::size_t block = kBlockCount; block-- > 0;) {
    if (!taken.test(block)) {
      return kFirstSupplementary + static_cast<char32_t>(block * kBlockSize);
    }
  }
  throw std::runtime_error(
      "YAML text holds bytes that are not UTF-8 and code points of every block that could stand "
      "for them");
}

}  // namespace

Utf8StandIns::Utf8StandIns(std::string_view text) : original_(text) {
  std::size_t at = 0;
  for (std::size_t length = 0; at < text.size(); at += length) {
    length = Utf8SequenceLength(text.substr(at));
    if (length == 0) {
      break;
    }
  }
  if (at == text.size()) {
    return;
  }
  replaced_ = true;
  base_ = FreeBlock(text);
  parsed_.reserve(text.size());
  parsed_.append(text.substr(0, at));
  while (at < text.size()) {
    const std::size_t length = Utf8SequenceLength(text.substr(at));
    if (length != 0) {
      parsed_.append(text.substr(at, length));
      at += length;
      continue;
    }
    standIns_.push_back(parsed_.size());
    AppendUtf8(base_ + (ByteAt(text, at) - 0x80u), parsed_);
    ++at;
  }
}

void Utf8StandIns::AppendOriginal(std::string_view parsed, std::string& to) const {
  AppendReplaced(parsed, to,
                 [](unsigned char byte, std::string& out) { out += static_cast<char>(byte); });
}

std::string Utf8StandIns::OriginalOf(std::string_view parsed) const {
  std::string original;
  AppendOriginal(parsed, original);
  return original;
}

std::string Utf8StandIns::EscapedOriginalOf(std::string_view parsed) const {
  std::string escaped;
  AppendReplaced(parsed, escaped, [](unsigned char byte, std::string& out) {
    out += fmt::format("\\x{:02X}", byte);
  });
  return escaped;
}

void Utf8StandIns::AppendReplaced(std::string_view parsed, std::string& to,
                                  void (*appendByte)(unsigned char, std::string&)) const {
  if (!replaced_) {
    to.append(parsed);
    return;
  }
  const char lead = static_cast<char>(0xF0 | (base_ >> 18));
  std::size_t copied = 0;
  for (std::size_t at = parsed.find(lead); at != std::string_view::npos;
       at = parsed.find(lead, at)) {
    if (parsed.size() - at < kStandInLength ||
        Utf8SequenceLength(parsed.substr(at)) != kStandInLength) {
      ++at;
      continue;
    }
    const char32_t codePoint = DecodeFourBytes(parsed.substr(at));
    if (codePoint >= base_ && codePoint < base_ + kBlockSize) {
      to.append(parsed.substr(copied, at - copied));
      appendByte(static_cast<unsigned char>(0x80 + (codePoint - base_)), to);
      copied = at + kStandInLength;
    }
    at += kStandInLength;
  }
  to.append(parsed.substr(copied));
}

std::size_t Utf8StandIns::OriginalOffset(std::size_t offset) const {
  const auto before = std::lower_bound(standIns_.begin(), standIns_.end(), offset);
  return offset - (kStandInLength - 1) * static_cast<std::size_t>(before - standIns_.begin());
}

}  // namespace asset_discovery

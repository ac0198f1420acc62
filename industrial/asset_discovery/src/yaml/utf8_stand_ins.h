#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace asset_discovery {

// The YAML parser refuses bytes that are not well-formed UTF-8, while rule files hold Latin-1
// text. This gives such a text to the parser with each of those bytes replaced by one code point
// of a block of 128 supplementary code points (a stand-in: the block's first code point + i
// stands for byte 0x80 + i), and turns stand-ins back into their bytes. The block is the highest
// 128-aligned one of planes 1 to 16 that the text cannot yield any other way, neither written out
// nor as an escape of a double-quoted scalar, so the way back is exact. That is U+10FF80 to
// U+10FFFF (private use, ending in the non-characters U+10FFFE and U+10FFFF) unless the text
// takes it; the blocks of planes 1 to 14 are not private use.
// As the parser counts columns in code points, each replaced byte counts as one column.
class Utf8StandIns {
 public:
  // Throws std::runtime_error when every block is taken (only a text made to that end).
  explicit Utf8StandIns(std::string_view text);

  // The text for the parser: `text` itself when it is well-formed UTF-8.
  std::string_view Text() const { return replaced_ ? std::string_view(parsed_) : original_; }
  std::string_view Original() const { return original_; }

  // Appends `parsed` (a part of what the parser read) to `to` with every stand-in turned back
  // into its byte.
  void AppendOriginal(std::string_view parsed, std::string& to) const;
  std::string OriginalOf(std::string_view parsed) const;
  // `parsed` with every stand-in written as \x and the two hexadecimal digits of its byte, for
  // the parser's messages, which must stay UTF-8 text.
  std::string EscapedOriginalOf(std::string_view parsed) const;

  // The offset in the original text of the byte at `offset` of Text().
  std::size_t OriginalOffset(std::size_t offset) const;

 private:
  void AppendReplaced(std::string_view parsed, std::string& to,
                      void (*appendByte)(unsigned char, std::string&)) const;

  std::string_view original_;
  bool replaced_ = false;
  std::string parsed_;
  char32_t base_ = 0;
  std::vector<std::size_t> standIns_;  // where each stand-in begins in parsed_, ascending
};

}  // namespace asset_discovery

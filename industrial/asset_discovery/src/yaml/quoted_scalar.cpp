#include "yaml/quoted_scalar.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "common/hex_digit.h"
#include "yaml/utf8.h"

namespace asset_discovery {

namespace {

constexpr char32_t kHighSurrogates = 0xD800;
constexpr char32_t kLowSurrogates = 0xDC00;
constexpr char32_t kPastSurrogates = 0xE000;

bool IsWhite(char c) {
  return c == ' ' || c == '\t';
}

// What a one-character escape stands for; nothing for the others.
std::optional<std::string_view> EscapedText(char c) {
  switch (c) {
    case '0':
      return std::string_view("\0", 1);
    case 'a':
      return "\a";
    case 'b':
      return "\b";
    case 't':
    case '\t':
      return "\t";
    case 'n':
      return "\n";
    case 'v':
      return "\v";
    case 'f':
      return "\f";
    case 'r':
      return "\r";
    case 'e':
      return "\x1B";
    case ' ':
      return " ";
    case '"':
      return "\"";
    case '/':
      return "/";
    case '\\':
      return "\\";
    case 'N':
      return "\xC2\x85";
    case '_':
      return "\xC2\xA0";
    case 'L':
      return "\xE2\x80\xA8";
    case 'P':
      return "\xE2\x80\xA9";
    default:
      return std::nullopt;
  }
}

// The number of hexadecimal digits of the code point escapes \x, \u and \U; 0 for the others.
std::size_t CodePointDigits(char c) {
  switch (c) {
    case 'x':
      return 2;
    case 'u':
      return 4;
    case 'U':
      return 8;
    default:
      return 0;
  }
}

std::runtime_error InvalidEscape() {
  return std::runtime_error("invalid escape in a double-quoted scalar");
}

struct LineBreak {
  std::size_t length = 0;  // 0 where there is none
  std::string_view readAs;
};

// Reads one quoted scalar, front to back.
class QuotedScalarReader {
 public:
  QuotedScalarReader(std::string_view source, QuoteStyle style, LineBreaks breaks, std::string& to)
      : source_(source), style_(style), breaks_(breaks), to_(to) {}

  void Read() {
    while (at_ < source_.size()) {
      const char c = source_[at_];
      if (BreakAt(at_).length != 0) {
        ReadFoldedBreak();
      } else if (IsWhite(c)) {
        ReadWhiteSpace();
      } else if (c == '\'' && style_ == QuoteStyle::kSingle) {
        ReadQuotedQuote();
      } else if (c == '\\' && style_ == QuoteStyle::kDouble) {
        ReadEscape();
      } else {
        to_ += c;
        ++at_;
      }
    }
  }

 private:
  LineBreak BreakAt(std::size_t at) const {
    const std::string_view rest = source_.substr(at);
    if (rest.starts_with("\r\n")) {
      return {2, "\n"};
    }
    if (rest.starts_with('\r') || rest.starts_with('\n')) {
      return {1, "\n"};
    }
    if (breaks_ == LineBreaks::kYaml11) {
      if (rest.starts_with("\xC2\x85")) {
        return {2, "\n"};
      }
      if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) {
        return {3, rest.substr(0, 3)};
      }
    }
    return {};
  }

  std::size_t WhiteSpaceEnd(std::size_t at) const {
    while (at < source_.size() && IsWhite(source_[at])) {
      ++at;
    }
    return at;
  }

  // White space that ends a line is dropped; any other is content.
  void ReadWhiteSpace() {
    const std::size_t end = WhiteSpaceEnd(at_);
    if (end == source_.size() || BreakAt(end).length == 0) {
      to_.append(source_.substr(at_, end - at_));
    }
    at_ = end;
  }

  // A line break reads as a space, unless empty lines follow it: then each of those reads as
  // its line break. YAML 1.1's LS and PS are read as themselves all the same.
  void ReadFoldedBreak() {
    const LineBreak lineBreak = BreakAt(at_);
    at_ += lineBreak.length;
    if (lineBreak.readAs != "\n") {
      to_.append(lineBreak.readAs);
    } else if (BreakAt(WhiteSpaceEnd(at_)).length == 0) {
      to_ += ' ';
    }
    ReadEmptyLines();
  }

  // The empty lines behind a line break, and the white space that begins the next line.
  void ReadEmptyLines() {
    for (;;) {
      at_ = WhiteSpaceEnd(at_);
      const LineBreak lineBreak = BreakAt(at_);
      if (lineBreak.length == 0) {
        return;
      }
      to_.append(lineBreak.readAs);
      at_ += lineBreak.length;
    }
  }

  void ReadQuotedQuote() {
    if (at_ + 1 == source_.size() || source_[at_ + 1] != '\'') {
      throw std::runtime_error("lone quote in a single-quoted scalar");
    }
    to_ += '\'';
    at_ += 2;
  }

  void ReadEscape() {
    if (at_ + 1 == source_.size()) {
      throw InvalidEscape();
    }
    const char kind = source_[at_ + 1];
    if (const LineBreak lineBreak = BreakAt(at_ + 1); lineBreak.length != 0) {
      at_ += 1 + lineBreak.length;
      ReadEmptyLines();
    } else if (const std::optional<std::string_view> text = EscapedText(kind)) {
      to_.append(*text);
      at_ += 2;
    } else {
      ReadCodePoint(CodePointDigits(kind));
    }
  }

  // \x, \u or \U and its digits; a \u high surrogate needs a \u low surrogate behind it.
  void ReadCodePoint(std::size_t digits) {
    char32_t codePoint = TakeHexNumber(digits);
    if (codePoint >= kHighSurrogates && codePoint < kLowSurrogates && digits == 4 &&
        source_.substr(at_).starts_with("\\u")) {
      const char32_t low = TakeHexNumber(4);
      if (low < kLowSurrogates || low >= kPastSurrogates) {
        throw InvalidEscape();
      }
      codePoint =
          kFirstSupplementary + ((codePoint - kHighSurrogates) << 10) + (low - kLowSurrogates);
    }
    if ((codePoint >= kHighSurrogates && codePoint < kPastSurrogates) ||
        codePoint > kLastCodePoint) {
      throw InvalidEscape();
    }
    AppendUtf8(codePoint, to_);
  }

  // The number of `digits` hexadecimal digits behind the two characters at the reading point.
  char32_t TakeHexNumber(std::size_t digits) {
    const std::optional<uint32_t> value =
        digits == 0 ? std::nullopt : HexNumberAt(source_, at_ + 2, digits);
    if (!value) {
      throw InvalidEscape();
    }
    at_ += 2 + digits;
    return *value;
  }

  const std::string_view source_;
  const QuoteStyle style_;
  const LineBreaks breaks_;
  std::string& to_;
  std::size_t at_ = 0;
};

}  // namespace

void AppendQuotedScalar(std::string_view source, QuoteStyle style, LineBreaks breaks,
                        std::string& to) {
  QuotedScalarReader(source, style, breaks, to).Read();
}

}  // namespace asset_discovery

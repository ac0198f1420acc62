#include "pattern_literal.h"

#include <fmt/format.h>

#include <cstddef>
#include <iterator>
#include <optional>

namespace asset_discovery::bench {
namespace {

// One atom of a pattern: the byte it matches when it is a literal, and where it ends.
struct Atom {
  std::optional<char> literal;  // none: a group, a class, an assertion or a reference
  std::size_t end = 0;
};

struct Quantifier {
  bool present = false;
  bool optional = false;  // the atom may occur no times at all
  std::size_t end = 0;
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsOctal(char c) {
  return c >= '0' && c <= '7';
}

bool IsAlphanumeric(char c) {
  return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::optional<int> HexValue(char c) {
  if (IsDigit(c)) {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return std::nullopt;
}

std::size_t DigitsEnd(std::string_view pattern, std::size_t at) {
  while (at < pattern.size() && IsDigit(pattern[at])) {
    ++at;
  }
  return at;
}

// "{n}", "{n,}", "{n,m}" or "{,m}" at `at`; a brace that opens none of them is a literal.
Quantifier BraceQuantifier(std::string_view pattern, std::size_t at) {
  const std::size_t minimumEnd = DigitsEnd(pattern, at + 1);
  std::size_t end = minimumEnd;
  if (end < pattern.size() && pattern[end] == ',') {
    end = DigitsEnd(pattern, end + 1);
  }
  if (end == at + 1 || end >= pattern.size() || pattern[end] != '}' ||
      (minimumEnd == at + 1 && end == at + 2)) {
    return {false, false, at};
  }
  const std::string_view minimum = pattern.substr(at + 1, minimumEnd - at - 1);
  return {true, minimum.find_first_not_of('0') == std::string_view::npos, end + 1};
}

// The quantifier at `at`, with its lazy or possessive mark; not present when there is none.
Quantifier ReadQuantifier(std::string_view pattern, std::size_t at) {
  const char c = at < pattern.size() ? pattern[at] : '\0';
  Quantifier quantifier{false, false, at};
  if (c == '{') {
    quantifier = BraceQuantifier(pattern, at);
  } else if (c == '?' || c == '*' || c == '+') {
    quantifier = {true, c != '+', at + 1};
  }
  const std::size_t end = quantifier.end;
  if (quantifier.present && end < pattern.size() && (pattern[end] == '?' || pattern[end] == '+')) {
    ++quantifier.end;
  }
  return quantifier;
}

// Past the brace, angle bracket or quote that closes the one at `at`; `at` itself when no such
// text starts there.
std::size_t BracketedEnd(std::string_view pattern, std::size_t at) {
  if (at >= pattern.size()) {
    return at;
  }
  const char open = pattern[at];
  const char close = open == '{' ? '}' : open == '<' ? '>' : open == '\'' ? '\'' : '\0';
  const std::size_t closed = close == '\0' ? std::string_view::npos : pattern.find(close, at + 1);
  return closed == std::string_view::npos ? at : closed + 1;
}

// The byte that hexadecimal `digits` give, 0 for none; none when they hold another character or
// give more than 0xFF.
std::optional<char> HexByte(std::string_view digits) {
  unsigned value = 0;
  for (const char digit : digits) {
    const std::optional<int> nibble = HexValue(digit);
    if (!nibble || value > 0xF) {
      return std::nullopt;
    }
    value = value * 16 + static_cast<unsigned>(*nibble);
  }
  return static_cast<char>(value);
}

// \xHH with up to two digits, or \x{H...}; `at` follows the x.
Atom HexEscape(std::string_view pattern, std::size_t at) {
  if (at < pattern.size() && pattern[at] == '{') {
    const std::size_t end = BracketedEnd(pattern, at);
    if (end < at + 3) {
      return {std::nullopt, end == at ? at + 1 : end};  // no digits, or no closing brace
    }
    return {HexByte(pattern.substr(at + 1, end - at - 2)), end};
  }
  std::size_t end = at;
  while (end < pattern.size() && end < at + 2 && HexValue(pattern[end])) {
    ++end;
  }
  return {HexByte(pattern.substr(at, end - at)), end};
}

// \0 with up to two more octal digits; `at` follows the 0.
Atom OctalEscape(std::string_view pattern, std::size_t at) {
  unsigned value = 0;
  std::size_t end = at;
  for (; end < pattern.size() && end < at + 2 && IsOctal(pattern[end]); ++end) {
    value = value * 8 + static_cast<unsigned>(pattern[end] - '0');
  }
  return {static_cast<char>(value), end};
}

std::optional<char> ControlEscape(char c) {
  switch (c) {
    case 'n':
      return '\n';
    case 'r':
      return '\r';
    case 't':
      return '\t';
    case 'f':
      return '\f';
    case 'a':
      return '\a';
    case 'e':
      return '\x1b';
    default:
      return std::nullopt;
  }
}

// The escape whose letter or character is at `at`.
Atom ReadEscape(std::string_view pattern, std::size_t at) {
  if (at >= pattern.size()) {
    return {std::nullopt, at};
  }
  const char c = pattern[at];
  if (const std::optional<char> byte = ControlEscape(c)) {
    return {byte, at + 1};
  }
  if (c == 'x') {
    return HexEscape(pattern, at + 1);
  }
  if (c == '0') {
    return OctalEscape(pattern, at + 1);
  }
  if (IsDigit(c)) {
    return {std::nullopt, DigitsEnd(pattern, at)};  // a back reference
  }
  if (c == 'Q') {
    // Quoted text holds no syntax; its bytes are not worth reading for a literal.
    const std::size_t quoteEnd = pattern.find("\\E", at + 1);
    return {std::nullopt, quoteEnd == std::string_view::npos ? pattern.size() : quoteEnd + 2};
  }
  if ((c == 'p' || c == 'P' || c == 'c') && at + 1 < pattern.size() && pattern[at + 1] != '{') {
    return {std::nullopt, at + 2};  // \pL, \cX
  }
  if (c == 'g' || c == 'k' || c == 'N' || c == 'o' || c == 'p' || c == 'P') {
    return {std::nullopt, BracketedEnd(pattern, at + 1)};  // \g{1}, \k<name>, \p{Lu} and others
  }
  if (IsAlphanumeric(c)) {
    return {std::nullopt, at + 1};  // a class or an assertion
  }
  return {c, at + 1};
}

// Past the "]" closing the class opened at `at`.
std::size_t ClassEnd(std::string_view pattern, std::size_t at) {
  std::size_t i = at + 1;
  if (i < pattern.size() && pattern[i] == '^') {
    ++i;
  }
  if (i < pattern.size() && pattern[i] == ']') {
    ++i;
  }
  while (i < pattern.size() && pattern[i] != ']') {
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == '[' && i + 1 < pattern.size() && pattern[i + 1] == ':') {
      const std::size_t named = pattern.find(":]", i + 2);
      i = named == std::string_view::npos ? i : named + 1;
    }
    ++i;
  }
  return i + 1;
}

// Past the ")" closing the group opened at `at`.
std::size_t GroupEnd(std::string_view pattern, std::size_t at) {
  int depth = 0;
  std::size_t i = at;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '[') {
      i = ClassEnd(pattern, i);
      continue;
    }
    i += c == '\\' ? 2 : 1;
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth == 0) {
      break;
    }
  }
  return i;
}

// "(?i)", "(?-s)" and the like: options that change how the rest of the pattern reads.
bool SetsOptions(std::string_view pattern, std::size_t at) {
  if (pattern.substr(at, 2) != "(?") {
    return false;
  }
  const std::size_t end =
      pattern.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-", at + 2);
  return end != std::string_view::npos && end > at + 2 && pattern[end] == ')';
}

Atom ReadAtom(std::string_view pattern, std::size_t at) {
  switch (pattern[at]) {
    case '\\':
      return ReadEscape(pattern, at + 1);
    case '[':
      return {std::nullopt, ClassEnd(pattern, at)};
    case '(':
      return {std::nullopt, GroupEnd(pattern, at)};
    case '.':
    case '^':
    case '$':
    case ')':
      return {std::nullopt, at + 1};
    default: {
      // A quantifier where an atom should be quantifies nothing: no literal either.
      const Quantifier stray = ReadQuantifier(pattern, at);
      return stray.present ? Atom{std::nullopt, stray.end} : Atom{pattern[at], at + 1};
    }
  }
}

}  // namespace

std::string LongestRequiredLiteral(std::string_view pattern) {
  std::string longest;
  std::string run;
  const auto endRun = [&] {
    if (run.size() > longest.size()) {
      longest = run;
    }
    run.clear();
  };
  for (std::size_t at = 0; at < pattern.size();) {
    if (pattern[at] == '|') {
      return {};
    }
    if (SetsOptions(pattern, at)) {
      break;  // the literals after it may match in another case
    }
    const Atom atom = ReadAtom(pattern, at);
    const Quantifier quantifier = ReadQuantifier(pattern, atom.end);
    if (atom.literal && !quantifier.optional) {
      run += *atom.literal;
    }
    // A repeated byte is required once, but what follows it is not next to it.
    if (!atom.literal || quantifier.present) {
      endRun();
    }
    at = quantifier.end;
  }
  endRun();
  return longest;
}

std::string HyperscanLiteral(std::string_view bytes) {
  std::string pattern;
  for (const char c : bytes) {
    if (IsAlphanumeric(c)) {
      pattern += c;
    } else {
      fmt::format_to(std::back_inserter(pattern), "\\x{:02X}", static_cast<unsigned char>(c));
    }
  }
  return pattern;
}

}  // namespace asset_discovery::bench

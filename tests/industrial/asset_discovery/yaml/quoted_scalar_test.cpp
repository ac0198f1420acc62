#include "yaml/quoted_scalar.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/allocated_bytes.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

using namespace std::string_view_literals;

// Scalars that libfyaml 0.7.12 formats into more bytes than it measured for them, losing the
// chunk list it grew for them at every parse (4 kB for 40 escaped quotes) or leaving bytes it
// never set.
std::string EscapedQuotes(std::size_t count) {
  return "'" + std::string(2 * count, '\'') + "'";
}
constexpr std::string_view kEscapedBackslashesAndBreaks =
    "\" \\\\ \\ \t\\x41\\\"\\\\\\\n \\\\\\\n \"";
constexpr std::string_view kEscapedSpaceBeforeTab = "\"a\\ \t\n b\"";

// `text` with every line feed written as `lineBreak`.
std::string WithLineBreaks(std::string_view text, std::string_view lineBreak) {
  std::string written;
  for (const char c : text) {
    if (c == '\n') {
      written.append(lineBreak);
    } else {
      written += c;
    }
  }
  return written;
}

// The value of the first member of `text`, or the parse error's message.
std::string ValueOf(const std::string& text) {
  try {
    const YamlTree tree = ParseYaml(text);
    return tree.Root().HasChildren() ? std::string((*tree.Root().begin()).Value()) : "<none>";
  } catch (const std::runtime_error& error) {
    return error.what();
  }
}

struct Reading {
  std::string source;  // the scalar as written, quotes included
  std::string text;    // what it reads as
};

// Each scalar is read as the value of `k:`, with its line feeds also written CR LF and CR.
TEST(QuotedScalarTest, ReadsAsWrittenOut) {
  const std::vector<Reading> readings = {
      // Two single quotes stand for one, in runs too, and at the ends.
      {"'x''''z'", "x''z"},
      {"'a''b''''c''''''d'", "a'b''c'''d"},
      {"'a" + std::string(80, '\'') + "b'", "a" + std::string(40, '\'') + "b"},
      {EscapedQuotes(40), std::string(40, '\'')},
      {"''", ""},
      {"''''", "'"},
      {"''''''", "''"},
      {"'''a'''", "'a'"},
      {"'a\\b\"'", "a\\b\""},
      {"\"\"", ""},
      {"\"\\\"\"", "\""},
      {"\"\\\"a'\\\"\"", "\"a'\""},
      // Every escape once.
      {"\"\\0\\a\\b\\t\\\t\\n\\v\\f\\r\\e\"", std::string("\0\a\b\t\t\n\v\f\r\x1B", 10)},
      {"\"\\ \\\"\\/\\\\\"", " \"/\\"},
      {"\"\\N\\_\\L\\P\"", "\xC2\x85\xC2\xA0\xE2\x80\xA8\xE2\x80\xA9"},
      {"\"\\x41\\xe9\\xFF\"", "A\xC3\xA9\xC3\xBF"},
      {"\"\\u0041\\u00e9\\u20AC\\uFFFD\"", "A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"},
      {"\"\\U00000041\\U0001F600\\U0010FFFF\"", "A\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF"},
      {"\"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
      // Folding: a line break with the white space around it is a space, each empty line a
      // line feed; the first line's leading and the last line's trailing white space stay.
      {"'a\n  b'", "a b"},
      {"\"a\n  b\"", "a b"},
      {"'a \t\n \t b'", "a b"},
      {"'a\n\n  b'", "a\nb"},
      {"'a\n  \n \t\n  b'", "a\n\nb"},
      {"'  a  '", "  a  "},
      {"' \n  a \n  '", " a "},
      {"'a\n  '", "a "},
      {"\"a\n  \"", "a "},
      {"'\n  '", " "},
      {"'\n\n  '", "\n"},
      {"\"\n\n\n  \"", "\n\n"},
      {"'\n  foo \n \n  \t bar\n\n  baz\n  '", " foo\nbar\nbaz "},
      {"\"\n  foo \n \n  \t bar\n\n  baz\n  \"", " foo\nbar\nbaz "},
      // An escaped line break joins its lines: no space, the next line's leading white space
      // dropped, but each empty line still a line feed; white space before it, and escaped
      // white space before a line break, is content.
      {"\"a\\\n   b\"", "ab"},
      {"\"a  \\\n  b\"", "a  b"},
      {"\"a\\\n\n  \n  b\"", "a\n\nb"},
      {std::string(kEscapedSpaceBeforeTab), "a  b"},
      {"\"a\\t\n  b\"", "a\t b"},
      {"\"a\\\t\\\n  \\ b\"", "a\t b"},
      {"\"folded \n to a space,\t\n \n to a line feed, or \t\\\n \\ \tnon-content\"",
       "folded to a space,\nto a line feed, or \t \tnon-content"},
      {std::string(kEscapedBackslashesAndBreaks), " \\  \tA\"\\\\"},
      {"\"\\\\\\\n  \\N\n \t\t\"", "\\\xC2\x85 "},
  };
  for (const Reading& reading : readings) {
    for (const std::string_view lineBreak : {"\n", "\r\n", "\r"}) {
      const std::string text = WithLineBreaks("k: " + reading.source + "\n", lineBreak);
      SCOPED_TRACE(::testing::PrintToString(text));
      EXPECT_EQ(ValueOf(text), reading.text);
    }
  }
}

TEST(QuotedScalarTest, ScalarsLibfyamlMisformatsLoseNoMemory) {
  for (const std::string& scalar : {EscapedQuotes(40), std::string(kEscapedBackslashesAndBreaks),
                                    std::string(kEscapedSpaceBeforeTab)}) {
    const std::string ruleFile = "message: " + scalar + "\nid: 1\n";
    SCOPED_TRACE(::testing::PrintToString(ruleFile));
    const std::size_t before = test::AllocatedBytes();
    for (int parse = 0; parse < 200; ++parse) {
      ParseYaml(ruleFile);
    }
    EXPECT_LT(test::AllocatedBytes(), before + test::kAllocatedBytesNoise);
  }
}

TEST(QuotedScalarTest, LineBreaksOfEveryKindMixFreely) {
  EXPECT_EQ(ValueOf("k: 'a\r\n\r\r\n  b\n\r c'\n"), "a\n\nb\nc");
  EXPECT_EQ(ValueOf("k: \"a\\\r\n\r  b\\\r\r  c\"\n"), "a\nb\nc");
}

// YAML 1.1 also breaks lines at NEL, read as a line feed, and at LS and PS, read as themselves;
// YAML 1.2 reads all three as content.
TEST(QuotedScalarTest, YamlOneOneDocumentsBreakLinesAtNelLsAndPs) {
  struct Case {
    std::string source;
    std::string text11;
    std::string text12;
  };
  const std::vector<Case> cases = {
      {"'a\xC2\x85  b'", "a b", "a\xC2\x85  b"},
      {"\"a\xC2\x85 \xC2\x85 b\"", "a\nb", "a\xC2\x85 \xC2\x85 b"},
      {"\"a\xE2\x80\xA8  b\xE2\x80\xA9 \n c\"",
       "a\xE2\x80\xA8"
       "b\xE2\x80\xA9\nc",
       "a\xE2\x80\xA8  b\xE2\x80\xA9 c"},
      {"'a\n \xE2\x80\xA8 b'",
       "a\xE2\x80\xA8"
       "b",
       "a \xE2\x80\xA8 b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(ValueOf("%YAML 1.1\n---\nk: " + c.source + "\n"), c.text11);
    EXPECT_EQ(ValueOf("k: " + c.source + "\n"), c.text12);
    EXPECT_EQ(ValueOf("%YAML 1.2\n---\nk: " + c.source + "\n"), c.text12);
  }
  EXPECT_EQ(ValueOf("%YAML 1.1\n---\nk: \"a\\\xC2\x85  b\\\xE2\x80\xA8  c\"\n"), "abc");
}

// How a YAML writer puts `text` in single quotes: a quote doubled, each line feed as one more
// line break, each line after the first indented. Nothing when white space borders a line
// feed: the reader would drop it.
std::optional<std::string> SingleQuoted(std::string_view text, std::string_view lineBreak) {
  std::string written = "'";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c != '\n') {
      written += c == '\'' ? "''" : std::string(1, c);
      continue;
    }
    if ((at > 0 && text[at - 1] == ' ') || (at + 1 < text.size() && text[at + 1] == ' ')) {
      return std::nullopt;
    }
    written.append(lineBreak);
    if (at + 1 == text.size() || text[at + 1] != '\n') {
      written.append(lineBreak).append("    ");
    }
  }
  return written + "'";
}

// How a YAML writer puts `text` in double quotes: \\, \" and \n escapes, the line ending after
// each \n by an escaped line break, and a space that would begin a line escaped.
std::string DoubleQuoted(std::string_view text, std::string_view lineBreak) {
  std::string written = "\"";
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '\\' || c == '"') {
      written += '\\';
    }
    if (c == '\n') {
      written.append("\\n\\").append(lineBreak).append("    ");
    } else if (c == ' ' && at > 0 && text[at - 1] == '\n') {
      written.append("\\ ");
    } else {
      written += c;
    }
  }
  return written + "\"";
}

// `scalar` as a value, a key, a flow item and a block item.
std::string DocumentHolding(const std::string& scalar, std::string_view lineBreak) {
  const bool oneLine = scalar.find_first_of("\r\n") == std::string::npos;
  return "v: " + scalar + std::string(lineBreak) + (oneLine ? "" : "? ") + scalar +
         std::string(oneLine ? "" : lineBreak) + ": k" + std::string(lineBreak) + "f: [" + scalar +
         "]" + std::string(lineBreak) + "b:" + std::string(lineBreak) + "  - " + scalar +
         std::string(lineBreak);
}

void ExpectReadBack(const std::string& scalar, std::string_view lineBreak,
                    const std::string& text) {
  const std::string document = DocumentHolding(scalar, lineBreak);
  SCOPED_TRACE(::testing::PrintToString(document));
  const YamlTree tree = ParseYaml(document);
  auto member = tree.Root().begin();
  EXPECT_EQ((*member).Value(), text);
  EXPECT_EQ((*++member).Key(), text);
  EXPECT_EQ((*(*++member).begin()).Value(), text);
  EXPECT_EQ((*(*++member).begin()).Value(), text);
}

// Every string of up to five characters over x, ', \, space and line feed.
std::vector<std::string> ShortStrings() {
  constexpr std::string_view kAlphabet = "x'\\ \n";
  std::vector<std::string> strings = {""};
  for (std::size_t from = 0; strings.back().size() < 5;) {
    const std::size_t to = strings.size();
    for (std::size_t at = from; at < to; ++at) {
      for (const char c : kAlphabet) {
        strings.push_back(strings[at] + c);
      }
    }
    from = to;
  }
  return strings;
}

TEST(QuotedScalarTest, WrittenStringsReadBack) {
  const std::vector<std::string> strings = ShortStrings();
  ASSERT_EQ(strings.size(), 1u + 5 + 25 + 125 + 625 + 3125);
  for (const std::string& text : strings) {
    for (const std::string_view lineBreak : {"\n", "\r\n", "\r"}) {
      if (const std::optional<std::string> single = SingleQuoted(text, lineBreak)) {
        ExpectReadBack(*single, lineBreak, text);
      }
      ExpectReadBack(DoubleQuoted(text, lineBreak), lineBreak, text);
    }
  }
}

std::string Read(std::string_view source, QuoteStyle style) {
  std::string text = "kept ";
  AppendQuotedScalar(source, style, LineBreaks::kYaml12, text);
  return text;
}

TEST(QuotedScalarTest, AppendsToWhatTheTextHolds) {
  EXPECT_EQ(Read("a''b\n c", QuoteStyle::kSingle), "kept a'b c");
  EXPECT_EQ(Read("a\\tb", QuoteStyle::kDouble), "kept a\tb");
}

// The parser refuses these before any scalar is read; read anyway, they fail rather than read
// past their text.
TEST(QuotedScalarTest, WhatTheParserRefusesFails) {
  EXPECT_THROW(Read("a'b", QuoteStyle::kSingle), std::runtime_error);
  EXPECT_THROW(Read("a'", QuoteStyle::kSingle), std::runtime_error);
  for (const std::string_view source :
       {"\\", "a\\", "\\q", "\\x4", "\\xZZ", "\\u004", "\\U0000004", "\\uD800", "\\uDC00",
        "\\uD800\\u0041", "\\uD800\\uD800", "\\uD800\\", "\\U0000D800", "\\U00110000",
        "\\UFFFFFFFF", "\\\xC2\x85"}) {
    SCOPED_TRACE(::testing::PrintToString(source));
    EXPECT_THROW(Read(source, QuoteStyle::kDouble), std::runtime_error);
  }
}

// Any bytes either read or fail, within their own bounds: each source sits in a heap block of
// exactly its size, so that the sanitizer build catches a read past it.
TEST(QuotedScalarTest, AnyBytesReadOrFailWithinTheirBounds) {
  constexpr std::string_view kBytes = "'\\\"\r\n \txuUD8C0F\xC2\x85\xE2\x80\xA8\0"sv;
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> length(0, 12);
  std::uniform_int_distribution<std::size_t> byte(0, kBytes.size() - 1);
  for (int round = 0; round < 20000; ++round) {
    const std::size_t size = length(random);
    const auto bytes = std::make_unique<char[]>(size);
    for (std::size_t i = 0; i < size; ++i) {
      bytes[i] = kBytes[byte(random)];
    }
    for (const QuoteStyle style : {QuoteStyle::kSingle, QuoteStyle::kDouble}) {
      for (const LineBreaks breaks : {LineBreaks::kYaml12, LineBreaks::kYaml11}) {
        std::string text;
        try {
          AppendQuotedScalar(std::string_view(bytes.get(), size), style, breaks, text);
        } catch (const std::runtime_error&) {
          // what the parser would have refused
        }
      }
    }
  }
}

}  // namespace
}  // namespace asset_discovery

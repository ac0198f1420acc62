/*
 * Tests the conversion of YAML nodes into integers, flags, texts, lists, matrices and maps. Strict
 * conversion either yields the whole value or throws a runtime_error naming the target type, and a
 * helper turns that exception into an empty optional so tables can list successes and failures
 * side by side. The lenient read by key goes through the same kinds of value but gives an empty
 * one where the key is missing or the conversion fails.
 */
#include "yaml/yaml_convert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

// A missing member throws logic_error, which is not a runtime_error. ConvertMember therefore does
// not catch it, and a mistyped key in a test cannot pass for a refused conversion.
YamlNode Member(const YamlTree& tree, std::string_view key) {
  std::optional<YamlNode> member = FindChildNode(tree.Root(), key);
  if (!member) {
    throw std::logic_error("no member " + std::string(key));
  }
  return *member;
}

// The strict conversion of the member "v" of `text`, or nothing when it throws the converter's
// message for T.
template <typename T>
std::optional<T> ConvertMember(const std::string& text) {
  const YamlTree tree = ParseYaml(text);
  try {
    return ConvertNodeAs<T>(Member(tree, "v"));
  } catch (const std::runtime_error& error) {
    // A wrong message marks the test as failed but does not stop it, so the caller still gets its
    // empty result and the remaining cases run.
    EXPECT_EQ(std::string(error.what()), std::string("Can't convert node as ") + typeid(T).name());
    return std::nullopt;
  }
}

// One scalar with its expected result in four integer types; an empty optional means that the
// conversion to that type must throw.
struct IntegerCase {
  std::string scalar;  // as written after "v: "
  std::optional<int32_t> asInt32;
  std::optional<uint8_t> asUint8;
  std::optional<uint16_t> asUint16;
  std::optional<uint32_t> asUint32;
};

TEST(YamlConvertTest, IntegerScalars) {
  constexpr auto kNo = std::nullopt;
  // A leading zero keeps a number decimal, so 017 is 17, while 0o17 is 15. The unsigned types
  // refuse any minus sign, even in -0. Wrapping example: 70000 is 65536 + 4464, so 16 bits keep
  // 4464, and 4464 is 17 * 256 + 112, so 8 bits keep 112.
  const std::vector<IntegerCase> cases = {
      {"0", 0, 0, 0, 0},
      {"17", 17, 17, 17, 17},
      {"017", 17, 17, 17, 17},
      {"00", 0, 0, 0, 0},
      {"0x1F", 31, 31, 31, 31},
      {"0X1f", 31, 31, 31, 31},
      {"0b101", 5, 5, 5, 5},
      {"0B11", 3, 3, 3, 3},
      {"0o17", 15, 15, 15, 15},
      {"0O7", 7, 7, 7, 7},
      {"'42'", 42, 42, 42, 42},
      {"-0x10", -16, kNo, kNo, kNo},
      {"-1", -1, kNo, kNo, kNo},
      {"-0", 0, kNo, kNo, kNo},
      {"-2147483648", std::numeric_limits<int32_t>::min(), kNo, kNo, kNo},
      // No range check: digits wrap around in the target's width.
      {"256", 256, 0, 256, 256},
      {"70000", 70000, 112, 4464, 70000},
      {"2147483648", std::numeric_limits<int32_t>::min(), 0, 0, 2147483648u},
      {"4294967297", 1, 1, 1, 1},
      {"0x1FFFF", 0x1FFFF, 0xFF, 0xFFFF, 0x1FFFF},
      {"0x", kNo, kNo, kNo, kNo},
      {"0b", kNo, kNo, kNo, kNo},
      {"0o", kNo, kNo, kNo, kNo},
      {"0b102", kNo, kNo, kNo, kNo},
      {"0o8", kNo, kNo, kNo, kNo},
      {"0xg", kNo, kNo, kNo, kNo},
      {"+5", kNo, kNo, kNo, kNo},
      {"1.0", kNo, kNo, kNo, kNo},
      {"12a", kNo, kNo, kNo, kNo},
      {"1_000", kNo, kNo, kNo, kNo},
      {"'-'", kNo, kNo, kNo, kNo},
      {"--1", kNo, kNo, kNo, kNo},
      {"' 5'", kNo, kNo, kNo, kNo},
      {"''", kNo, kNo, kNo, kNo},
      {"", kNo, kNo, kNo, kNo},
      {"~", kNo, kNo, kNo, kNo},
      {"[1]", kNo, kNo, kNo, kNo},
      {"{a: 1}", kNo, kNo, kNo, kNo},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE("v: " + c.scalar);
    const std::string text = "v: " + c.scalar;
    EXPECT_EQ(ConvertMember<int32_t>(text), c.asInt32);
    EXPECT_EQ(ConvertMember<uint8_t>(text), c.asUint8);
    EXPECT_EQ(ConvertMember<uint16_t>(text), c.asUint16);
    EXPECT_EQ(ConvertMember<uint32_t>(text), c.asUint32);
  }
}

TEST(YamlConvertTest, ParseYamlBool) {
  struct Case {
    std::string text;
    std::optional<bool> flag;
  };
  // The numeric cases follow eight-bit wrapping: 257 becomes 1 and is true, 256 becomes 0 and is
  // false. 2 stays 2 and is no flag, and -1 is refused as it is for unsigned integers. Words match
  // in lower case only, with no white space trimmed.
  const std::vector<Case> cases = {
      {"yes", true},
      {"true", true},
      {"no", false},
      {"false", false},
      {"1", true},
      {"0", false},
      {"0x1", true},
      {"0b0", false},
      {"001", true},
      {"257", true},
      {"256", false},
      {"Yes", std::nullopt},
      {"TRUE", std::nullopt},
      {"True", std::nullopt},
      {"on", std::nullopt},
      {"y", std::nullopt},
      {"2", std::nullopt},
      {"-1", std::nullopt},
      {"", std::nullopt},
      {" yes", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("text: \"" + c.text + "\"");
    EXPECT_EQ(ParseYamlBool(c.text), c.flag);
    // The two functions must agree: where the parser returns a flag the converter returns the same
    // one, and where it returns nothing the converter throws.
    if (c.flag) {
      EXPECT_EQ(ConvertTextAsFlag(c.text), *c.flag);
    } else {
      try {
        ConvertTextAsFlag(c.text);
        // Reached only when nothing was thrown. It records the failure without leaving the loop,
        // so later cases are still checked.
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& error) {
        // The trailing b is the typeid name of bool under the Itanium C++ ABI.
        EXPECT_STREQ(error.what(), "Can't convert node as b");
      }
    }
  }
}

TEST(YamlConvertTest, TextOfANode) {
  struct Case {
    std::string text;
    std::optional<std::string> value;
  };
  // Text is taken as written: ~ and null stay those characters instead of becoming an empty value,
  // and 0x10 is not turned into a number. A member without a value reads as the empty text.
  const std::vector<Case> cases = {
      {"v: plain", "plain"},
      {"v: ~", "~"},
      {"v: null", "null"},
      {"v:", ""},
      {"v: \"\"", ""},
      {"v: ' padded '", " padded "},
      {"v: 0x10", "0x10"},
      // A map member whose value is an empty flow container is no text ...
      {"v: []", std::nullopt},
      {"v: {}", std::nullopt},
      {"v: [x]", std::nullopt},
      {"v: {a: b}", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ConvertMember<std::string>(c.text), c.value);
  }
  // ... while a sequence element or a document root of that shape reads as the empty text.
  EXPECT_EQ(ConvertNodeAs<YamlTextList>(Member(ParseYaml("v: [a, [], {}, '']"), "v")),
            (YamlTextList{"a", "", "", ""}));
  EXPECT_EQ(ConvertNodeAs<std::string>(ParseYaml("[]").Root()), "");
  EXPECT_EQ(ConvertNodeAs<std::string>(ParseYaml("").Root()), "");
}

TEST(YamlConvertTest, Sequences) {
  EXPECT_EQ(ConvertMember<YamlTextList>("v: [a, ~, '', 7]"), (YamlTextList{"a", "~", "", "7"}));
  EXPECT_EQ(ConvertMember<YamlTextList>("v: []"), YamlTextList{});
  // A single scalar is not promoted to a list of one element.
  EXPECT_EQ(ConvertMember<YamlTextList>("v: all"), std::nullopt);
  EXPECT_EQ(ConvertMember<YamlTextList>("v: {a: b}"), std::nullopt);
  EXPECT_EQ(ConvertMember<YamlTextList>("v: [a, [b]]"), std::nullopt);

  EXPECT_EQ(ConvertMember<YamlIntList>("v: [1, 0x2, -3, 0b1]"), (YamlIntList{1, 2, -3, 1}));
  // One element that does not convert fails the whole list; the 1 before it is not returned on its
  // own.
  EXPECT_EQ(ConvertMember<YamlIntList>("v: [1, x]"), std::nullopt);
  EXPECT_EQ(ConvertMember<YamlIntList>("v: 1"), std::nullopt);

  // An empty inner list stays as an empty row, so the rows keep their positions.
  EXPECT_EQ(ConvertMember<YamlIntMatrix>("v: [[1, 2], [], [0x10]]"),
            (YamlIntMatrix{{1, 2}, {}, {16}}));
  // Each row must itself be a sequence; the bare 1 is not taken as a row of one.
  EXPECT_EQ(ConvertMember<YamlIntMatrix>("v: [1, [2]]"), std::nullopt);
  EXPECT_EQ(ConvertMember<YamlIntMatrix>("v: [[1], [a]]"), std::nullopt);

  EXPECT_EQ(ConvertMember<YamlTextMatrix>("v: [[a], [b, c], []]"),
            (YamlTextMatrix{{"a"}, {"b", "c"}, {}}));
  EXPECT_EQ(ConvertMember<YamlTextMatrix>("v: [a]"), std::nullopt);
}

TEST(YamlConvertTest, Maps) {
  // Of the repeated key a, the first value, 1, is kept and the later 3 is dropped. The empty key
  // is an ordinary key.
  EXPECT_EQ(ConvertMember<YamlTextMap>("v: {b: 2, a: 1, a: 3, '': e}"),
            (YamlTextMap{{"a", "1"}, {"b", "2"}, {"", "e"}}));
  EXPECT_EQ(ConvertMember<YamlTextMap>("v: {}"), YamlTextMap{});
  EXPECT_EQ(ConvertMember<YamlTextMap>("v: {a: [1]}"), std::nullopt);
  // An empty list as a member's value is no text, so it fails the map instead of reading as an
  // empty string.
  EXPECT_EQ(ConvertMember<YamlTextMap>("v: {a: []}"), std::nullopt);
  EXPECT_EQ(ConvertMember<YamlTextMap>("v: [a, b]"), std::nullopt);
  // A later repeated key that does not convert still fails the whole map.
  EXPECT_EQ(ConvertMember<YamlTextMap>("v: {a: 1, a: [x]}"), std::nullopt);

  // Under dst, the empty list is a valid matrix without rows, so the key stays in the result.
  EXPECT_EQ(ConvertMember<YamlIntMatrixMap>("v: {src: [[80], [1, 9]], dst: []}"),
            (YamlIntMatrixMap{{"dst", {}}, {"src", {{80}, {1, 9}}}}));
  EXPECT_EQ(ConvertMember<YamlIntMatrixMap>("v: {src: [80]}"), std::nullopt);
  EXPECT_EQ(ConvertMember<YamlIntMatrixMap>("v: {src: 80}"), std::nullopt);
}

// Returns the message of the failed conversion. When the conversion succeeds it returns a marker
// that matches no expected message, so the comparison in the caller fails and shows why.
template <typename T>
std::string FailureMessage(YamlNode node) {
  try {
    ConvertNodeAs<T>(node);
  } catch (const std::runtime_error& error) {
    return error.what();
  }
  return "<no exception>";
}

TEST(YamlConvertTest, FailureNamesTheTargetType) {
  // A map holding a map suits none of the target types below: it is neither scalar nor sequence,
  // and its member a is neither a text, as the text map needs, nor a matrix, as the matrix map
  // needs.
  const YamlTree tree = ParseYaml("v: {a: {b: c}}");
  const YamlNode node = Member(tree, "v");
  const std::string prefix = "Can't convert node as ";
  EXPECT_EQ(FailureMessage<std::string>(node), prefix + typeid(std::string).name());
  // The letters i, h, t and j are the Itanium ABI names of int, unsigned char, unsigned short and
  // unsigned int. A compiler with other typeid names would need other expectations here.
  EXPECT_EQ(FailureMessage<int32_t>(node), prefix + "i");
  EXPECT_EQ(FailureMessage<uint8_t>(node), prefix + "h");
  EXPECT_EQ(FailureMessage<uint16_t>(node), prefix + "t");
  EXPECT_EQ(FailureMessage<uint32_t>(node), prefix + "j");
  EXPECT_EQ(FailureMessage<YamlTextList>(node), prefix + typeid(YamlTextList).name());
  EXPECT_EQ(FailureMessage<YamlIntList>(node), prefix + typeid(YamlIntList).name());
  EXPECT_EQ(FailureMessage<YamlIntMatrix>(node), prefix + typeid(YamlIntMatrix).name());
  EXPECT_EQ(FailureMessage<YamlTextMatrix>(node), prefix + typeid(YamlTextMatrix).name());
  EXPECT_EQ(FailureMessage<YamlTextMap>(node), prefix + typeid(YamlTextMap).name());
  EXPECT_EQ(FailureMessage<YamlIntMatrixMap>(node), prefix + typeid(YamlIntMatrixMap).name());
}

TEST(YamlConvertTest, ReadNodeValueGivesTheEmptyValueInsteadOfFailing) {
  const YamlTree tree = ParseYaml(
      "id: 12\nname: rule\nareas: [plexa, brask]\nword: all\nhost: {key: src}\nlist: [a]\n");
  const YamlNode root = tree.Root();
  EXPECT_EQ(ReadNodeValue<int32_t>(root, "id"), 12);
  EXPECT_EQ(ReadNodeValue<std::string>(root, "name"), "rule");
  EXPECT_EQ(ReadNodeValue<YamlTextList>(root, "areas"), (YamlTextList{"plexa", "brask"}));
  EXPECT_EQ(ReadNodeValue<YamlTextMap>(root, "host"), (YamlTextMap{{"key", "src"}}));

  // A missing key and a value of the wrong shape give the same empty result, so a caller cannot
  // tell either from a real 0 or an empty text in the file.
  EXPECT_EQ(ReadNodeValue<uint32_t>(root, "missing"), 0u);
  EXPECT_EQ(ReadNodeValue<std::string>(root, "missing"), "");
  EXPECT_EQ(ReadNodeValue<int32_t>(root, "name"), 0);
  EXPECT_EQ(ReadNodeValue<YamlTextList>(root, "word"), YamlTextList{});
  EXPECT_EQ(ReadNodeValue<YamlTextMap>(root, "list"), YamlTextMap{});
  EXPECT_EQ(ReadNodeValue<std::string>(root, "host"), "");
  EXPECT_EQ(ReadNodeValue<YamlIntMatrixMap>(root, "host"), YamlIntMatrixMap{});
  // The node is the scalar 12 itself, which has no child named id. The result is therefore 0, not
  // the node's own value.
  EXPECT_EQ(ReadNodeValue<uint8_t>(Member(tree, "id"), "id"), 0);

  // An empty key converts the node itself.
  EXPECT_EQ(ReadNodeValue<uint16_t>(Member(tree, "id"), ""), 12);
  EXPECT_EQ(ReadNodeValue<YamlTextList>(Member(tree, "areas"), ""),
            (YamlTextList{"plexa", "brask"}));
  // The root also holds a list and a map, so it is no map of texts. The result is empty, not a
  // partial map with id and name.
  EXPECT_EQ(ReadNodeValue<YamlTextMap>(root, "").size(), 0u);
}

TEST(YamlConvertTest, ReadScalarStringCopiesBytes) {
  EXPECT_EQ(ReadScalarString(""), "");
  // The explicit length 3 keeps the zero byte in both strings; built from the bare literal they
  // would end after "a".
  EXPECT_EQ(ReadScalarString(std::string_view("a\0b", 3)), std::string("a\0b", 3));
}

}  // namespace
}  // namespace asset_discovery

#include "yaml/yaml_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using test::YamlLines;
using ::testing::HasSubstr;

// Compact flow-style picture of a node, for comparing whole trees.
std::string Show(YamlNode node) {
  if (node.IsMap() || node.IsSequence()) {
    std::string text(node.IsMap() ? "{" : "[");
    for (YamlNode child : node) {
      if (text.size() > 1) {
        text += ", ";
      }
      if (child.HasKey()) {
        text += std::string(child.Key()) + ": ";
      }
      text += Show(child);
    }
    return text + (node.IsMap() ? "}" : "]");
  }
  if (node.HasValue()) {
    return node.Value().empty() ? "''" : std::string(node.Value());
  }
  return "<none>";
}

YamlNode Member(YamlNode node, std::string_view key) {
  std::optional<YamlNode> member = FindChildNode(node, key);
  if (!member) {
    throw std::logic_error("no member " + std::string(key));
  }
  return *member;
}

std::vector<std::string> KeysOf(YamlNode node) {
  std::vector<std::string> keys;
  for (YamlNode child : node) {
    keys.emplace_back(child.Key());
  }
  return keys;
}

// ParseYaml's exception message, with whatever the call wrote to stderr.
struct ParseFailure {
  std::string message;
  std::string stderrText;
};

ParseFailure ParseExpectingFailure(const std::string& text) {
  ParseFailure failure;
  ::testing::internal::CaptureStderr();
  try {
    ParseYaml(text);
    failure.message = "<no exception>";
  } catch (const std::runtime_error& error) {
    failure.message = error.what();
  }
  failure.stderrText = ::testing::internal::GetCapturedStderr();
  return failure;
}

TEST(YamlTreeTest, TextWithoutDocumentGivesRootWithNothing) {
  for (const std::string text : {"", "   ", "\n\n", "# comment\n", "  # one\n\t\n# two"}) {
    SCOPED_TRACE("text: \"" + text + "\"");
    const YamlTree tree = ParseYaml(text);
    const YamlNode root = tree.Root();
    EXPECT_FALSE(root.HasValue());
    EXPECT_FALSE(root.HasKey());
    EXPECT_FALSE(root.IsMap());
    EXPECT_FALSE(root.IsSequence());
    EXPECT_FALSE(root.HasChildren());
    EXPECT_EQ(root.begin(), root.end());
  }
}

TEST(YamlTreeTest, ScalarsKeepTheirText) {
  struct Case {
    std::string source;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"v: ~", "~"},
      {"v: null", "null"},
      {"v:", ""},
      {"v: \"\"", ""},
      {"v: ''", ""},
      {"v: 'it''s'", "it's"},
      {"v: \"tab\\there\"", "tab\there"},
      {"v: !!str 0x10", "0x10"},
      {"v: &anchor text", "text"},
      {"v:   trailing blanks   ", "trailing blanks"},
      {"v: |\n  one\n  two\n", "one\ntwo\n"},
      {"v: >\n  one\n  two\n", "one two\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const YamlTree tree = ParseYaml(c.source);
    const YamlNode value = Member(tree.Root(), "v");
    EXPECT_TRUE(value.HasKey());
    EXPECT_TRUE(value.HasValue());
    EXPECT_FALSE(value.IsMap() || value.IsSequence());
    EXPECT_EQ(value.Value(), c.text);
  }
}

TEST(YamlTreeTest, EmptyFlowContainersHaveNoValueAndNoMembers) {
  const YamlTree tree = ParseYaml("seq: []\nmap: {}\n");
  const YamlNode seq = Member(tree.Root(), "seq");
  EXPECT_TRUE(seq.IsSequence());
  EXPECT_TRUE(seq.HasKey());
  EXPECT_FALSE(seq.HasValue());
  EXPECT_FALSE(seq.HasChildren());
  EXPECT_EQ(seq.ChildCount(), 0u);
  const YamlNode map = Member(tree.Root(), "map");
  EXPECT_TRUE(map.IsMap());
  EXPECT_FALSE(map.HasValue());
  EXPECT_FALSE(map.HasChildren());
}

TEST(YamlTreeTest, NestedStructureInDocumentOrder) {
  const YamlTree tree = ParseYaml(YamlLines({
      "rules:",
      "  - id: 1",
      "    ports: {src: [[80], [1, 9]]}",
      "  - id: 2",
      "top: [a, {b: c}, '']",
  }));
  EXPECT_EQ(Show(tree.Root()),
            "{rules: [{id: 1, ports: {src: [[80], [1, 9]]}}, {id: 2}], top: [a, {b: c}, '']}");
  EXPECT_EQ(tree.Root().ChildCount(), 2u);
  EXPECT_EQ(Member(tree.Root(), "rules").ChildCount(), 2u);
}

TEST(YamlTreeTest, RepeatedKeysStayInDocumentOrder) {
  const YamlTree tree = ParseYaml(YamlLines({"a: 1", "b: 2", "a: 3"}));
  EXPECT_EQ(KeysOf(tree.Root()), (std::vector<std::string>{"a", "b", "a"}));
  EXPECT_EQ(tree.Root().ChildCount(), 3u);
  EXPECT_EQ(Member(tree.Root(), "a").Value(), "1");
}

TEST(YamlTreeTest, FindChildNodeMatchesKeysExactlyInMapsOnly) {
  const YamlTree tree = ParseYaml(YamlLines({
      "Key: upper",
      "key: lower",
      "'': empty",
      "list: [key, other]",
      "scalar: key",
  }));
  const YamlNode root = tree.Root();
  EXPECT_EQ(Member(root, "key").Value(), "lower");
  EXPECT_EQ(Member(root, "Key").Value(), "upper");
  EXPECT_EQ(Member(root, "").Value(), "empty");
  EXPECT_FALSE(FindChildNode(root, "ke"));
  EXPECT_FALSE(FindChildNode(root, "key "));
  EXPECT_FALSE(FindChildNode(Member(root, "list"), "key"));
  EXPECT_FALSE(FindChildNode(Member(root, "scalar"), "key"));
  EXPECT_FALSE(FindChildNode(ParseYaml("").Root(), "key"));
}

TEST(YamlTreeTest, TreeOwnsItsTextAndCopiesAreIndependent) {
  std::string text = "name: value\nlist: [one, two]\n";
  auto original = std::make_unique<YamlTree>(ParseYaml(text));
  text.assign(text.size(), 'x');
  const YamlTree copy = *original;
  original.reset();
  EXPECT_EQ(Member(copy.Root(), "name").Value(), "value");
  EXPECT_EQ(Show(copy.Root()), "{name: value, list: [one, two]}");
}

TEST(YamlTreeTest, MultiDocumentStreamKeepsTheFirstDocument) {
  EXPECT_EQ(Show(ParseYaml("a: 1\n---\nb: 2\n").Root()), "{a: 1}");
  EXPECT_EQ(Show(ParseYaml("--- [x]\n--- [y]\n").Root()), "[x]");
  // The later documents must still be well formed.
  EXPECT_THAT(ParseExpectingFailure("a: 1\n---\nb: [\n").message,
              HasSubstr("flow sequence without a closing bracket"));
}

TEST(YamlTreeTest, AliasesResolveToCopiesOfTheAnchoredNode) {
  struct Case {
    std::string source;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"a: &x text\nb: *x", "{a: text, b: text}"},
      {"a: &x {k: [1, 2]}\nb: *x", "{a: {k: [1, 2]}, b: {k: [1, 2]}}"},
      {"- &x [a, {b: c}]\n- *x\n- *x", "[[a, {b: c}], [a, {b: c}], [a, {b: c}]]"},
      {"{&k a: *k}", "{a: a}"},
      {"a: &v key\n*v : value", "{a: key, key: value}"},
      {"[&a 0, *a, &a 1, *a]", "[0, 0, 1, 1]"},
      {"a: &x\nb: *x", "{a: '', b: ''}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Show(ParseYaml(c.source).Root()), c.shown);
  }
}

TEST(YamlTreeTest, AliasCopyHasItsOwnKey) {
  const YamlTree tree = ParseYaml("a: &x {k: v}\nb: *x\n");
  const YamlNode copy = Member(tree.Root(), "b");
  EXPECT_EQ(copy.Key(), "b");
  EXPECT_NE(copy.Id(), Member(tree.Root(), "a").Id());
  EXPECT_EQ(Member(copy, "k").Value(), "v");
}

TEST(YamlTreeTest, MergeKeysBringInMembersTheMapLacks) {
  struct Case {
    std::string name;
    std::string source;
    std::string shown;  // of the member "d"
  };
  const std::vector<Case> cases = {
      {"alias of a map", "b: &b {x: 1, y: 2}\nd: {<<: *b, z: 3}", "{x: 1, y: 2, z: 3}"},
      {"own key after the merge wins", "b: &b {x: 1, y: 2}\nd: {<<: *b, x: 9}", "{y: 2, x: 9}"},
      {"own keys before the merge win", "b: &b {x: 1, y: 2}\nd: {x: 9, w: 0, y: 8, <<: *b}",
       "{x: 9, w: 0, y: 8}"},
      {"earlier map of a sequence wins",
       "a: &a {x: 1}\nb: &b {x: 2, y: 2}\nd: {<<: [*a, *b], z: 3}", "{x: 1, y: 2, z: 3}"},
      {"inline map", "d: {w: 0, <<: {x: 1, w: 1}}", "{w: 0, x: 1}"},
      {"merged map that merged itself", "a: &a {x: 1}\nb: &b {<<: *a, y: 2}\nd: {<<: *b, z: 3}",
       "{x: 1, y: 2, z: 3}"},
      {"two merge keys", "a: &a {x: 1}\nb: &b {x: 2, y: 2}\nd: {<<: *a, <<: *b}", "{x: 1, y: 2}"},
      {"repeated own keys stay", "d: {x: 1, x: 2, <<: {x: 3, w: 4}}", "{x: 1, x: 2, w: 4}"},
      {"empty map merges nothing", "d: {<<: {}, x: 1}", "{x: 1}"},
      {"quoted key is no merge key", "d: {'<<': {x: 1}}", "{<<: {x: 1}}"},
      {"nested values are copied whole", "b: &b {x: {y: [1, 2]}}\nd: {<<: *b}", "{x: {y: [1, 2]}}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const YamlTree tree = ParseYaml(c.source);
    const YamlNode d = Member(tree.Root(), "d");
    EXPECT_EQ(Show(d), c.shown);
    EXPECT_EQ(d.ChildCount(), KeysOf(d).size());
  }
}

TEST(YamlTreeTest, BlockMergeKeyAsRuleFilesWriteIt) {
  const YamlTree tree = ParseYaml(YamlLines({
      "defaults: &defaults",
      "  confidence: 50",
      "  area: [all]",
      "rule:",
      "  id: 7",
      "  <<: *defaults",
      "  confidence: 90",
  }));
  EXPECT_EQ(Show(Member(tree.Root(), "rule")), "{id: 7, area: [all], confidence: 90}");
}

TEST(YamlTreeTest, AnchoredMergeValueStaysIntactForLaterAliases) {
  const YamlTree tree = ParseYaml("d: {<<: &m {x: 1}, y: 2}\ne: *m\nf: [*m]\n");
  EXPECT_EQ(Show(tree.Root()), "{d: {x: 1, y: 2}, e: {x: 1}, f: [{x: 1}]}");
}

TEST(YamlTreeTest, ParseErrorsCarryTheParserMessageAndPrintNothing) {
  struct Case {
    std::string source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a: [1, 2", "flow sequence without a closing bracket"},
      {"a: b: c", "invalid nested block mapping on the same line"},
      {"\ta: 1", "invalid tab"},
      {"a: \"\\q\"", "invalid escape"},
      {"a: *missing", "alias 'missing' refers to an undefined anchor"},
      {"a: *later\nb: &later 1", "undefined anchor"},
      {"&x [*x]", "alias 'x' refers to a node that contains it"},
      {"a: &x {b: *x}", "contains it"},
      {"a: &x [1]\n*x : b", "alias 'x' used as a key is not a scalar"},
      {"? [a, b]\n: c", "a map key must be a scalar"},
      {"d: {<<: text}", "merge key value is neither a map nor a sequence of maps"},
      {"s: &s text\nd: {<<: *s}", "neither a map"},
      {"a: &a {x: 1}\nd: {<<: [*a, 5]}", "merge key sequence holds a value that is not a map"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ParseFailure failure = ParseExpectingFailure(c.source);
    EXPECT_THAT(failure.message, HasSubstr(c.message));
    EXPECT_EQ(failure.stderrText, "");
  }
}

TEST(YamlTreeTest, ParseErrorNamesLineAndColumn) {
  EXPECT_EQ(ParseExpectingFailure("ok: 1\na: b: c\n").message,
            "2:5: error: invalid nested block mapping on the same line");
  EXPECT_EQ(ParseExpectingFailure("ok: 1\nlist:\n  - *nope\n").message,
            "3:6: error: alias 'nope' refers to an undefined anchor");
}

// The parser of the platform never returns from a directive line holding ill-formed UTF-8; such
// texts arrive from the host as rule files and settings, so they must fail instead.
TEST(YamlTreeTest, DirectiveLineWithIllFormedUtf8Fails) {
  struct Case {
    std::string source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"%v\xFF", "1:3: error: invalid UTF-8 in a directive"},
      {"%a \xFF\n", "1:4: error: invalid UTF-8 in a directive"},
      {"%verboseOutput: maybmpil\xFF\xFF\xFF\x06", "1:25: error: invalid UTF-8 in a directive"},
      {"a: 1\n%a \xFF\n", "2:4: error: invalid UTF-8 in a directive"},
      {"[a,\n%\xFF]", "2:2: error: invalid UTF-8 in a directive"},
      {"# c\r%\xFF", "2:2: error: invalid UTF-8 in a directive"},
      {"x\r\n%\xA6", "2:2: error: invalid UTF-8 in a directive"},
      {"\xEF\xBB\xBF%\xFF", "1:2: error: invalid UTF-8 in a directive"},
      {"%YAML 1.1\n---\na\xC2\x85%\xFF\n", "3:5: error: invalid UTF-8 in a directive"},
      {"%\x01tr\xE2\x80\xA9tt\xD2", "1:10: error: invalid UTF-8 in a directive"},
      {"%v\xC3", "1:3: error: invalid UTF-8 in a directive"},              // cut short
      {"%v\xC0\xAF", "1:3: error: invalid UTF-8 in a directive"},          // overlong
      {"%v\xED\xA0\x80", "1:3: error: invalid UTF-8 in a directive"},      // surrogate
      {"%v\xF4\x90\x80\x80", "1:3: error: invalid UTF-8 in a directive"},  // above U+10FFFF
      {"%v \xE2\x80", "1:4: error: invalid UTF-8 in a directive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(ParseExpectingFailure(c.source).message, c.message);
  }
}

TEST(YamlTreeTest, WellFormedDirectiveLinesStillParse) {
  EXPECT_EQ(Show(ParseYaml("%v \xC3\xA9\n---\na: 1\n").Root()), "{a: 1}");
  EXPECT_EQ(Show(ParseYaml("a: '%\xC3\xA9'\nb: |\n  %x\n").Root()), "{a: %\xC3\xA9, b: %x\n}");
}

// The parser of the platform may stop early without an error and drop the rest of the text;
// a rule file would then lose its later rules without a word.
TEST(YamlTreeTest, TextTheParserStopsReadingEarlyFails) {
  struct Case {
    std::string source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"asset: 1\nb: \xFF\nc: 3\n", "2:4: error: the text cannot be read from here on"},
      {"- \xC4rger\n- b\n", "1:3: error: the text cannot be read from here on"},
      {std::string("a: 1\n\0\0b: 2\n", 12), "2:2: error: the text cannot be read from here on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(ParseExpectingFailure(c.source).message, c.message);
  }
}

TEST(YamlTreeTest, TrailingZeroBytesAreIgnored) {
  EXPECT_EQ(Show(ParseYaml(std::string("a: 1\n\0", 6)).Root()), "{a: 1}");
  EXPECT_EQ(Show(ParseYaml(std::string("a: 1\n\0\0\0", 8)).Root()), "{a: 1}");
}

TEST(YamlTreeTest, AliasExpansionBombFails) {
  std::string text = "l0: &l0 [x, x, x, x, x, x, x, x, x, x]\n";
  for (int level = 1; level <= 9; ++level) {
    const std::string previous = "*l" + std::to_string(level - 1);
    text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) {
      text += (i == 0 ? "" : ", ") + previous;
    }
    text += "]\n";
  }
  EXPECT_THAT(ParseExpectingFailure(text).message, HasSubstr("nodes"));
}

TEST(YamlTreeTest, DeepNestingParsesCopiesAndDestroys) {
  constexpr int kDepth = 100000;
  const std::string nested = std::string(kDepth, '[') + "leaf" + std::string(kDepth, ']');
  const YamlTree tree = ParseYaml("- &deep " + nested + "\n- *deep\n");
  const YamlTree copy = tree;
  int depth = 0;
  YamlNode node = *std::next(copy.Root().begin());
  while (node.IsSequence()) {
    ASSERT_EQ(node.ChildCount(), 1u);
    node = *node.begin();
    ++depth;
  }
  EXPECT_EQ(depth, kDepth);
  EXPECT_EQ(node.Value(), "leaf");
}

}  // namespace
}  // namespace asset_discovery

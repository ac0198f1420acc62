#include "yaml/yaml_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using test::YamlLines;
using ::testing::HasSubstr;
using ::testing::StartsWith;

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

// What ParseYaml makes of `text`: the tree shown, or the message. Nothing may be printed.
std::string Outcome(const std::string& text) {
  ::testing::internal::CaptureStderr();
  std::string outcome;
  try {
    outcome = Show(ParseYaml(text).Root());
  } catch (const std::runtime_error& error) {
    outcome = error.what();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  return outcome;
}

// The parser of the platform never returned from a directive line holding ill-formed UTF-8;
// such texts arrive from the host as rule files and settings.
TEST(YamlTreeTest, DirectiveLineWithIllFormedUtf8IsReadLikeAnyOther) {
  struct Case {
    std::string source;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"%v\xFF", "<none>"},
      {"%a \xFF\n", "<none>"},
      {"%verboseOutput: maybmpil\xFF\xFF\xFF\x06", "<none>"},
      {"a: 1\n%a \xFF\n", "{a: 1}"},
      {"[a,\n%\xFF]", "2:2: error: Unsupported directive"},
      {"# c\r%\xFF", "<none>"},
      {"x\r\n%\xA6", "x %\xA6"},
      {"\xEF\xBB\xBF%\xFF", "<none>"},
      {"%YAML 1.1\n---\na\xC2\x85%\xFF\n", "a"},
      {"%\x01tr\xE2\x80\xA9tt\xD2", "<none>"},
      {"%v\xC3", "<none>"},              // cut short
      {"%v\xC0\xAF", "<none>"},          // overlong
      {"%v\xED\xA0\x80", "<none>"},      // surrogate
      {"%v\xF4\x90\x80\x80", "<none>"},  // above U+10FFFF
      {"%v \xE2\x80\n---\na: \xE2\x80", "{a: \xE2\x80}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(Outcome(c.source), c.outcome);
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
      {std::string("a: 1\n\0\0b: 2\n", 12), "2:2: error: the text cannot be read from here on"},
      {std::string("a: 1\r\n\0\0b: 2\r\n", 14), "2:2: error: the text cannot be read from here on"},
      {std::string("a: 1\r\0\0b: 2\r", 12), "2:2: error: the text cannot be read from here on"},
      {std::string("a: \xFC\xFC \0\0b: 2\n", 13),
       "1:8: error: the text cannot be read from here on"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(ParseExpectingFailure(c.source).message, c.message);
  }
}

// Rule files written in Latin-1 hold bytes that are not UTF-8. They are read, and every scalar
// keeps the bytes the text wrote.
TEST(YamlTreeTest, BytesThatAreNotUtf8AreKeptAsWritten) {
  struct Case {
    std::string name;
    std::string source;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"plain", "vendor: M\xFCller GmbH\nnext: 1\n", "{vendor: M\xFCller GmbH, next: 1}"},
      {"plain beginning with it", "- \xC4rger\n- b\n", "[\xC4rger, b]"},
      {"multi-line plain",
       "v: a\xE4\n  \xE4"
       "b\n",
       "{v: a\xE4 \xE4"
       "b}"},
      {"key", "M\xFCller: 1\n", "{M\xFCller: 1}"},
      {"single-quoted", "v: 'M\xFCller''s'\n", "{v: M\xFCller's}"},
      {"double-quoted beside escapes", "v: \"\xE9\\t\\xE9\\u00FF\xFF\"\n",
       "{v: \xE9\t\xC3\xA9\xC3\xBF\xFF}"},
      {"literal block",
       "v: |\n  Gr\xF6\xDF"
       "e\n  \xB5s\n",
       "{v: Gr\xF6\xDF"
       "e\n\xB5s\n}"},
      {"folded block",
       "v: >-\n  a\xA0\n  \xA0"
       "b\n",
       "{v: a\xA0 \xA0"
       "b}"},
      {"comments", "# \xA9 M\xFCller\na: 1 # \xFF\n#\xFF\nb: 2\n", "{a: 1, b: 2}"},
      {"flow", "[\xFF, {\xFE: \x80}, '\xE0']", "[\xFF, {\xFE: \x80}, \xE0]"},
      {"bytes that never begin UTF-8", "v: \x80\xBF\xC0\xC1\xF5\xFF\n",
       "{v: \x80\xBF\xC0\xC1\xF5\xFF}"},
      {"cut short, overlong, surrogate, above U+10FFFF",
       "v: \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80\n",
       "{v: \xC3 \xE2\x82 \xC0\xAF \xED\xA0\x80 \xF4\x90\x80\x80}"},
      {"cut short at the end", "v: \xE2\x82", "{v: \xE2\x82}"},
      {"beside well-formed UTF-8", "v: \xC3\xA9\xE9\xC3\n", "{v: \xC3\xA9\xE9\xC3}"},
      {"anchor and alias names", "a: &\xFF x\nb: *\xFF\n", "{a: x, b: x}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Outcome(c.source), c.shown);
  }
}

// While the parser reads, each such byte stands for a code point of a private-use block; the
// code points of that block that a text writes itself, directly or as escapes, stay what they
// are.
TEST(YamlTreeTest, CodePointsTheTextWritesNeverTurnIntoBytes) {
  const std::string last = "\xF4\x8F\xBF\xBF";   // U+10FFFF
  const std::string first = "\xF4\x8F\xBE\x80";  // U+10FF80
  struct Case {
    std::string source;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"[\xFF, " + last + ", " + first + "]", "[\xFF, " + last + ", " + first + "]"},
      {"[\xFF, \"\\U0010FFFF\", \"\\U0010ff80\"]", "[\xFF, " + last + ", " + first + "]"},
      {"[\xFF, \"\\uDBFF\\uDFFF\", \"\\udbff\\udf80\"]", "[\xFF, " + last + ", " + first + "]"},
      {"[\x80, \\U0010FF80, \"\\\\U0010FF80\"]", "[\x80, \\U0010FF80, \\U0010FF80]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(Outcome(c.source), c.shown);
  }
}

TEST(YamlTreeTest, TextTakingEveryStandInBlockFailsWhenItNeedsOne) {
  std::string text = "[";
  for (int unit = 0xD800; unit <= 0xDBFF; ++unit) {
    std::ostringstream escape;
    escape << "\"\\u" << std::hex << std::uppercase << unit << "\\uDC00\", ";
    text += escape.str();
  }
  EXPECT_THAT(Outcome(text + "x]"), StartsWith("[\xF0\x90\x80\x80, "));
  EXPECT_EQ(Outcome(text + "\xFF]"),
            "YAML text holds bytes that are not UTF-8 and code points of every block that could "
            "stand for them");
}

// Columns count characters, and each byte that is not UTF-8 is one.
TEST(YamlTreeTest, ParseErrorAfterBytesThatAreNotUtf8NamesLineAndColumn) {
  struct Case {
    std::string source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"v: M\xFCller\na: b: c\n", "2:5: error: invalid nested block mapping on the same line"},
      {"a: \xFC\xFC b: c\n", "1:8: error: invalid nested block mapping on the same line"},
      {"a: \xC3\xBC\xC3\xBC b: c\n", "1:8: error: invalid nested block mapping on the same line"},
      {"a: \xF4\x8F\xBF\xBF b: c\n", "1:7: error: invalid nested block mapping on the same line"},
      {"l: [\xFF\xFF, *nope]\n", "1:10: error: alias 'nope' refers to an undefined anchor"},
      {"a: *\xFFnope\n", "1:5: error: alias '\xFFnope' refers to an undefined anchor"},
      {"# \xFF\xFF\n\xFF: [1\n", "3:1: error: flow sequence without a closing bracket"},
      // The parser's own message quotes the byte, written so that the message stays UTF-8.
      {"a: \"\\\xE9\"\n", "1:5: error: invalid escape '\\xE9' in double-quoted string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.source));
    EXPECT_EQ(Outcome(c.source), c.message);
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
  EXPECT_EQ(ParseExpectingFailure(text).message,
            "7:11: error: aliases and merge keys copy too many nodes (at most 2097152 and 4 for "
            "every node the text writes)");
}

// Each merge key copies the members of its map into the map around it, so 2000 maps nested by
// merge keys copy the 2000 members of the innermost one 2000 times.
TEST(YamlTreeTest, NestedMergeKeysCopyingTooManyNodesFail) {
  std::string text;
  for (int level = 0; level < 2000; ++level) {
    text += "{<<: ";
  }
  text += "{";
  for (int member = 0; member < 2000; ++member) {
    text += "k" + std::to_string(member) + ": 1, ";
  }
  text += std::string(2001, '}');
  EXPECT_THAT(ParseExpectingFailure(text).message,
              HasSubstr("error: aliases and merge keys copy too many nodes"));
}

// A text without aliases is bounded by its size alone; aliases may copy a fixed number of nodes
// and four for every node the text writes.
TEST(YamlTreeTest, NodeCountIsBoundedOnlyForCopies) {
  constexpr std::size_t kElements = (std::size_t{1} << 21) + 1000;
  std::string flat = "[";
  for (std::size_t i = 1; i < kElements; ++i) {
    flat += "0,";
  }
  EXPECT_EQ(ParseYaml(flat + "1]").Root().ChildCount(), kElements);

  // 100000 written elements, and 2.1 or 2.5 million copies of them.
  std::string list = "l: &l [";
  for (int i = 1; i < 100000; ++i) {
    list += "0,";
  }
  list += "1]\nc: [";
  const auto copiedTimes = [&list](int times) {
    std::string text = list;
    for (int i = 0; i < times; ++i) {
      text += "*l,";
    }
    return text + "]\n";
  };
  const YamlTree copied = ParseYaml(copiedTimes(21));
  const YamlNode copies = Member(copied.Root(), "c");
  ASSERT_EQ(copies.ChildCount(), 21u);
  EXPECT_EQ((*std::next(copies.begin(), 20)).ChildCount(), 100000u);
  EXPECT_THAT(ParseExpectingFailure(copiedTimes(25)).message,
              HasSubstr("2:78: error: aliases and merge keys copy too many nodes"));
}

// The copy cap's exact edge: a list of 100000 elements copied 25 times, beside 677 padding
// elements and a list of 5, reaches the cap exactly; one more alias of the list of 5 (one more
// written node, five more copies) goes one copy past it.
TEST(YamlTreeTest, CopyCapHoldsUpToItsBoundExactly) {
  std::string text = "l: &l [";
  for (int i = 1; i < 100000; ++i) {
    text += "0,";
  }
  text += "0]\ns: &s [0, 0, 0, 0, 0]\np: [";
  for (int i = 1; i < 677; ++i) {
    text += "0,";
  }
  text += "0]\nc: [";
  for (int i = 0; i < 25; ++i) {
    text += "*l, ";
  }
  // Written: root, l and its elements, s and its 5, p and its 677, c and its 25 elements.
  static_assert(25 * 100000 == (std::size_t{1} << 21) + 4 * (1 + 100001 + 6 + 678 + 26));
  EXPECT_EQ(Member(ParseYaml(text + "]\n").Root(), "c").ChildCount(), 25u);
  EXPECT_THAT(ParseExpectingFailure(text + "*s]\n").message,
              HasSubstr("error: aliases and merge keys copy too many nodes"));
}

// An alias of a scalar copies no node, but the readers take its text out once for every alias.
TEST(YamlTreeTest, CopiedTextIsBoundedByTheTextSize) {
  const std::string scalar(100000, 'x');
  const auto aliases = [&scalar](int count) {
    std::string text = "s: &s " + scalar + "\nprotocols: [";
    for (int i = 0; i < count; ++i) {
      text += "*s, ";
    }
    return text + "]\n";
  };
  // 10 MB copied from a text of 100 kB.
  const YamlTree tree = ParseYaml(aliases(100));
  EXPECT_EQ((*Member(tree.Root(), "protocols").begin()).Value(), scalar);
  // At most 16 MiB and 4 bytes for each of the 140021 bytes of the text: the 174th alias fails.
  EXPECT_EQ(ParseExpectingFailure(aliases(10000)).message,
            "2:706: error: aliases and merge keys copy too many bytes (at most 16777216 and 4 for "
            "every byte of the text)");
  // Keys, merged members and the values of copied maps count too.
  std::string merges = "m: &m {" + scalar + ": " + scalar + "}\n";
  for (int i = 0; i < 100; ++i) {
    merges += "d" + std::to_string(i) + ": {<<: *m}\n";
  }
  EXPECT_THAT(ParseExpectingFailure(merges).message,
              HasSubstr("error: aliases and merge keys copy too many bytes"));
}

// The copied-text cap's exact edge: 173 aliases of a scalar of 100003 bytes and one of a scalar
// of one byte copy 16 MiB and 4 bytes for each of the 130826 bytes of the text; an alias of a
// scalar of two bytes in its place copies one byte more. Each byte of the Latin-1 comment counts
// once, not as the four bytes of its stand-in.
TEST(YamlTreeTest, CopiedTextCapHoldsUpToItsBoundExactly) {
  const auto text = [](std::string_view lastAlias) {
    std::string text = "s: &s " + std::string(100003, 'x') + "\nt: &t x\nu: &u xy\nc: [";
    for (int i = 0; i < 173; ++i) {
      text += "*s, ";
    }
    return text + std::string(lastAlias) + "]\n# " + std::string(30096, '\xFF') + "\n";
  };
  static_assert(173 * 100003 + 1 == (std::size_t{1} << 24) + 4 * 130826);
  ASSERT_EQ(text("*t").size(), 130826u);
  EXPECT_EQ(Member(ParseYaml(text("*t")).Root(), "c").ChildCount(), 174u);
  EXPECT_THAT(ParseExpectingFailure(text("*u")).message,
              HasSubstr("error: aliases and merge keys copy too many bytes"));
}

// Each text copies a text of 100 kB 200 times, more than the 17.2 MB its size allows, through
// one kind of copy alone. A merge copies what its alias copied once more: 120 aliases of a map
// stay below the bound, their 120 merges go past it.
TEST(YamlTreeTest, EveryKindOfCopyCountsItsText) {
  const std::string big(100000, 'x');
  const auto list = [](const std::string& item, int count = 200) {
    std::string items = "l: [";
    for (int i = 0; i < count; ++i) {
      items += item + ", ";
    }
    return items + "]\n";
  };
  struct Case {
    std::string name;
    std::string source;
  };
  const std::vector<Case> cases = {
      {"a scalar aliased as a value", "s: &s " + big + "\n" + list("*s")},
      {"the member values of an aliased map", "m: &m {k: " + big + "}\n" + list("*m")},
      {"the member keys of an aliased map", "m: &m {" + big + ": 1}\n" + list("*m")},
      {"the elements of an aliased sequence", "q: &q [" + big + "]\n" + list("*q")},
      {"the keys a merge copies", "m: &m {" + big + ": 1}\n" + list("{<<: *m}", 120)},
      {"a scalar aliased as a key", "s: &s " + big + "\n" + list("{*s : 1}")},
      {"a key aliased as a key", "m: {&k " + big + ": 1}\n" + list("{*k : 1}")},
      {"a key aliased as a value", "m: {&k " + big + ": 1}\n" + list("*k")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THAT(ParseExpectingFailure(c.source).message,
                HasSubstr("error: aliases and merge keys copy too many bytes"));
  }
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

#include "localization/protocol_stack_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/asset_exception.h"
#include "support/yaml_text.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery {
namespace {

using test::YamlLines;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pair;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::string Wrapped(const std::string& inner) {
  return "Invalid asset protocol stack table format: \"" + inner + "\"";
}

TEST(ProtocolStackTableTest, ReadsEveryGroupIntoOneTableOrderedByKeyBytes) {
  const ProtocolStackTable table = CreateProtocolStackTable(YamlLines({
      "first:",
      "  b: 3",
      "  a: -7",
      "top_level_line: 99",
      "second:",
      "  ab: 0x10",
      "  A: 4",
      "  \xC3\xA9t: 5",
  }));
  EXPECT_THAT(table, ElementsAre(Pair("A", 4), Pair("a", -7), Pair("ab", 16), Pair("b", 3),
                                 Pair("\xC3\xA9t", 5)));
}

TEST(ProtocolStackTableTest, ReadsAnyTwoLevelShape) {
  EXPECT_THAT(CreateProtocolStackTable("- {x: 1, y: 2}\n- {z: 3}\n"),
              ElementsAre(Pair("x", 1), Pair("y", 2), Pair("z", 3)));
  // An element of a sequence group has no key: its key is the empty text.
  EXPECT_THAT(CreateProtocolStackTable(YamlLines({"group:", "  - 5"})), ElementsAre(Pair("", 5)));
}

TEST(ProtocolStackTableTest, RefusesEmptyTextUnwrapped) {
  EXPECT_THAT([] { CreateProtocolStackTable(""); },
              ThrowsMessage<AssetException>(
                  StrEq("Unable to create asset protocol stack table. Table data is empty")));
}

TEST(ProtocolStackTableTest, RefusesBadTablesWithWrappedMessages) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string kNoInt = "Can't convert node as i";
  const std::vector<Case> cases{
      {"key repeated in another group", YamlLines({"g1:", "  modbus: 1", "g2:", "  modbus: 2"}),
       Wrapped("Unable to create asset protocol stack table. Duplicate key \"modbus\" ")},
      {"id repeated in another group", YamlLines({"g1:", "  modbus: 1", "g2:", "  s7: 1"}),
       Wrapped("Unable to create asset protocol stack table. Duplicate protocol id \"1\" for key "
               "\"s7\"")},
      {"key and id repeated", YamlLines({"g1: {a: -3}", "g2: {a: -3}"}),
       Wrapped("Unable to create asset protocol stack table. Duplicate protocol id \"-3\" for key "
               "\"a\"")},
      {"keyless sequence entries", YamlLines({"g:", "  - 5", "  - 6"}),
       Wrapped("Unable to create asset protocol stack table. Duplicate key \"\" ")},
      {"only top-level lines", YamlLines({"a: 1", "b: 2"}),
       Wrapped("Unable to create asset protocol stack table. Table is empty")},
      {"blanks only", "   \n  ",
       Wrapped("Unable to create asset protocol stack table. Table is empty")},
      {"single scalar", "word",
       Wrapped("Unable to create asset protocol stack table. Table is empty")},
      {"empty group", YamlLines({"g: {}"}),
       Wrapped("Unable to create asset protocol stack table. Table is empty")},
      {"nested map value", YamlLines({"g:", "  a:", "    b: 1"}), Wrapped(kNoInt)},
      {"sequence value", YamlLines({"g:", "  a: [1]"}), Wrapped(kNoInt)},
      {"word value", YamlLines({"g:", "  a: one"}), Wrapped(kNoInt)},
      {"empty value", YamlLines({"g:", "  a:"}), Wrapped(kNoInt)},
      {"escaped quotes value", "g: {k: '" + std::string(80, '\'') + "'}", Wrapped(kNoInt)},
  };
  for (const Case& c : cases) {
    EXPECT_THAT([&] { CreateProtocolStackTable(c.text); },
                ThrowsMessage<AssetException>(StrEq(c.message)))
        << c.name;
  }
}

TEST(ProtocolStackTableTest, WrapsParseFailures) {
  EXPECT_THAT(
      [] { CreateProtocolStackTable("g: [1, 2\n"); },
      ThrowsMessage<AssetException>(StartsWith("Invalid asset protocol stack table format: \"")));
}

TEST(FindSubnodeTest, FindsMapMembersOnly) {
  const YamlTree tree = ParseYaml(YamlLines({"outer:", "  inner: 1", "list: [inner]"}));
  const YamlNode outer = FindSubnode(tree.Root(), "outer");
  EXPECT_EQ(FindSubnode(outer, "inner").Value(), "1");

  const YamlNode list = FindSubnode(tree.Root(), "list");
  for (const auto& [node, name] :
       {std::pair{tree.Root(), "inner"}, std::pair{list, "inner"}, std::pair{outer, "Inner"}}) {
    EXPECT_THAT([&] { FindSubnode(node, name); },
                ThrowsMessage<std::runtime_error>(
                    StrEq(std::string("Couldn't find subnode with name ") + name)));
  }
}

}  // namespace
}  // namespace asset_discovery

#include "localization/product_attributes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "common/asset_exception.h"
#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using test::YamlLines;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

std::string Wrapped(const std::string& inner) {
  return "invalid product attributes file structure: \"" + inner + "\"";
}

TEST(ProductAttributesTest, ReadsTheListUnchanged) {
  EXPECT_THAT(ReadProductAttributes("attributes: []\n"), IsEmpty());
  EXPECT_THAT(ReadProductAttributes(YamlLines({
                  "other: 1",
                  "attributes:",
                  "  - HostType_Plc",
                  "  - Repeated",
                  "  - ''",
                  "  - Repeated",
                  "  - ' padded '",
              })),
              ElementsAre("HostType_Plc", "Repeated", "", "Repeated", " padded "));
}

TEST(ProductAttributesTest, RefusesBadDocumentsWithWrappedMessages) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;
  };
  const std::string kNoSubnode = Wrapped("Couldn't find subnode with name attributes");
  const std::string kNoSequence =
      Wrapped("invalid product attributes file structure: sequence attributes expected");
  const std::string kNoTextList =
      Wrapped(std::string("Can't convert node as ") + typeid(std::vector<std::string>).name());
  const std::vector<Case> cases{
      {"empty text", "", kNoSubnode},
      {"other keys only", YamlLines({"attribute: []"}), kNoSubnode},
      {"attributes nested deeper", YamlLines({"outer:", "  attributes: []"}), kNoSubnode},
      {"root sequence", YamlLines({"- attributes"}), kNoSubnode},
      {"nothing after the colon", YamlLines({"attributes:"}), kNoSequence},
      {"scalar", YamlLines({"attributes: word"}), kNoSequence},
      {"map", YamlLines({"attributes: {a: b}"}), kNoSequence},
      {"sequence element", YamlLines({"attributes:", "  - a", "  - [b]"}), kNoTextList},
      {"map element", YamlLines({"attributes:", "  - {a: b}"}), kNoTextList},
  };
  for (const Case& c : cases) {
    EXPECT_THAT([&] { ReadProductAttributes(c.text); },
                ThrowsMessage<AssetException>(StrEq(c.message)))
        << c.name;
  }
}

TEST(ProductAttributesTest, WrapsParseFailures) {
  EXPECT_THAT(
      [] { ReadProductAttributes("attributes: [a, b\n"); },
      ThrowsMessage<AssetException>(StartsWith("invalid product attributes file structure: \"")));
}

}  // namespace
}  // namespace asset_discovery

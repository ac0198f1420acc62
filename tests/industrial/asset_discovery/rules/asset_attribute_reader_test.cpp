/*
 * Feeds one YAML map at a time to ReadAssetParam and checks the attribute it adds to the rule, or
 * the message it raises. The inherited Read turns an AssetException into its text, so std::nullopt
 * means success. Attributes build up in the rule across reads within one test, which is why a test
 * that reads repeatedly clears the list or checks its length. The cases also fix the order of the
 * reader's checks, since a map with two mistakes reports the first one found.
 */
#include "rules/asset_attribute_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "param_reader_fixture.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {
namespace {

constexpr uint32_t kModelKeyId = 4;            // the fixed id of "AssetKey_Model"
constexpr uint32_t kSoftwareVersionKeyId = 9;  // the fixed id of "AssetKey_SoftwareVersion"

class AssetAttributeReaderTest : public test::ParamReaderTest<&ReadAssetParam> {
 protected:
  // A text the index does not know gives 0 instead of a null dereference.
  uint32_t IdOf(std::string_view text) const {
    const LocalizationEntry* entry = index_.FindKey(text);
    return entry == nullptr ? 0 : entry->id;
  }
};

TEST_F(AssetAttributeReaderTest, ReadsAPatternAttribute) {
  ASSERT_EQ(Read("{type: software, key: AssetKey_SoftwareVersion, pattern: 'ver=(\\d+)', "
                 "post_processor: convert_to_hex, param_loc: VersionTemplate}"),
            std::nullopt);
  ASSERT_EQ(rule_.attributes.size(), 1u);
  const AssetAttribute& attribute = rule_.attributes[0];
  EXPECT_EQ(attribute.type, AssetType::kSoftware);
  EXPECT_EQ(attribute.key, kSoftwareVersionKeyId);
  EXPECT_EQ(attribute.param_loc, IdOf("VersionTemplate"));
  // The function wrappers are compared through the functions they hold. target() returns null when
  // a wrapper is empty or holds another type, so the dereference relies on both holding a
  // PostProcessFunction.
  EXPECT_EQ(*attribute.post_processor.target<PostProcessFunction>(),
            *PostProcessorTable().at("convert_to_hex").target<PostProcessFunction>());
  // Must hold before std::get, which throws std::bad_variant_access for the other alternative.
  ASSERT_TRUE(std::holds_alternative<AttributePattern>(attribute.value));
  EXPECT_EQ(std::get<AttributePattern>(attribute.value)->str(), "ver=(\\d+)");
  EXPECT_EQ(attribute.mask, kDefaultAttributeMask);
}

TEST_F(AssetAttributeReaderTest, ReadsADescriptionAttribute) {
  ASSERT_EQ(Read("{description: S7-1200, key: AssetKey_Model, type: hardware}"), std::nullopt);
  ASSERT_EQ(rule_.attributes.size(), 1u);
  const AssetAttribute& attribute = rule_.attributes[0];
  EXPECT_EQ(attribute.type, AssetType::kHardware);
  EXPECT_EQ(attribute.key, kModelKeyId);
  EXPECT_EQ(attribute.param_loc, std::nullopt);
  EXPECT_FALSE(attribute.post_processor);
  // The index picks the alternative explicitly: a description is stored as the id of its text, not
  // as the text itself.
  EXPECT_EQ(attribute.value, AttributeValue(std::in_place_index<1>, IdOf("S7-1200")));
}

TEST_F(AssetAttributeReaderTest, FlagsSetTheMaskWhenTheyAgree) {
  struct Case {
    const char* flags;
    AttributeMask mask;
  };
  // The mask is a sum of bits: send_to_server 1, add_to_device 2, user_visible 4 and
  // sensitive_data 8. The first three are on by default, giving 7. Turning user_visible off leaves
  // 3, and adding sensitive_data to that gives 3 + 8 = 11.
  const std::vector<Case> cases{
      {"", 7},
      {"user_visible: false", 3},
      {"add_to_device: 0, user_visible: 0", 1},
      {"user_visible: no, sensitive_data: yes", 11},
      {"send_to_server: no, add_to_device: no, user_visible: no", 0},
      {"send_to_server: 0, add_to_device: 0, user_visible: 0, sensitive_data: 1", 8},
  };
  for (const Case& c : cases) {
    // Without this the later cases would be dropped as equal to the first one, because the mask
    // takes no part in equality, and its 7 would still be found.
    rule_.attributes = {};
    // An empty flags text leaves a comma before the closing brace, which a YAML flow map accepts.
    const std::string yaml =
        std::string("{type: hardware, key: AssetKey_Model, description: d, ") + c.flags + "}";
    ASSERT_EQ(Read(yaml), std::nullopt) << c.flags;
    ASSERT_EQ(rule_.attributes.size(), 1u) << c.flags;
    EXPECT_EQ(rule_.attributes[0].mask, c.mask) << c.flags;
  }
}

TEST_F(AssetAttributeReaderTest, RefusesBadAttributesWithTheirMessage) {
  struct Case {
    const char* yaml;
    const char* message;
  };
  // With send_to_server off, add_to_device and user_visible both conflict by default; the
  // add_to_device pair is reported first, and the user_visible pair once add_to_device is off too.
  // A null key counts as missing, unlike a null vendor in the host reader.
  const std::vector<Case> cases{
      {"{}", "Invalid rule format. Rule asset param syntax error for rule id \"7\""},
      {"[type, hardware]", "Invalid rule format. Rule asset param syntax error for rule id \"7\""},
      {"{type: hardware, key: null, description: d}",
       "Invalid rule format. Asset discovery value not specified for \"key\" for rule id \"7\""},
      // "key" is visited before "type".
      {"{type: firmware, key: ''}",
       "Invalid rule format. Asset discovery value not specified for \"key\" for rule id \"7\""},
      {"{type: hardware, key: AssetKey_Model, description: d, colour: red}",
       "Invalid rule format. Bad asset discovery parameter name \"colour\" for rule id \"7\""},
      {"{type: firmware, key: AssetKey_Model, description: d}",
       "Invalid rule format. Bad asset type parameter \"firmware\" for rule id \"7\""},
      {"{type: hardware, key: AssetKey_Model, pattern: '(x)', description: d}",
       "Invalid rule format. Asset discovery pattern can't be specified with description for "
       "rule id \"7\""},
      {"{type: hardware, key: AssetKey_Model, pattern: '(x)', post_processor: to_upper}",
       "Invalid rule format. Unknown asset post processing function \"to_upper. Ignore it.\" for "
       "rule id \"7\""},
      {"{type: hardware, key: AssetKey_Model, description: d, user_visible: maybe}",
       "Invalid rule format. Bad attribute type value \"maybe\" for key \"user_visible\", rule id "
       "\"7\""},
      {"{type: hardware, key: AssetKey_Model, description: d, send_to_server: false}",
       "Invalid rule format. add_to_device=true is incompatible to send_to_server=false for rule "
       "id \"7\""},
      {"{type: hardware, key: AssetKey_Model, description: d, send_to_server: false, "
       "add_to_device: false}",
       "Invalid rule format. user_visible=true is incompatible to send_to_server=false for rule "
       "id \"7\""},
      {"{type: hardware, key: AssetKey_Model, description: d, add_to_device: false}",
       "Invalid rule format. user_visible=true is incompatible to add_to_device=false for rule id "
       "\"7\""},
      // The mask is checked before the value.
      {"{type: hardware, key: AssetKey_Model, sensitive_data: true}",
       "Invalid rule format. user_visible=true is incompatible to sensitive_data=true for rule id "
       "\"7\""},
      {"{type: hardware, key: AssetKey_Model, description: d, post_processor: convert_to_hex}",
       "Invalid rule format. Asset pattern must be specified for post_processor for rule id "
       "\"7\""},
      {"{type: hardware, key: AssetKey_Model, param_loc: Template}",
       "Invalid rule format. Asset discovery pattern or description must be specified for rule "
       "id \"7\""},
      {"{type: hardware, description: d}",
       "Invalid rule format. Asset discovery key and type must be specified for rule id \"7\""},
      {"{key: AssetKey_Model, description: d}",
       "Invalid rule format. Asset discovery key and type must be specified for rule id \"7\""},
      {"{type: hardware, key: AssetKey_Model, pattern: '(abc'}",
       "Unmatched marking parenthesis ( or \\(.  The error occurred while parsing the regular "
       "expression: '(abc>>>HERE>>>'. ((abc)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.yaml), c.message) << c.yaml;
    // The rule is shared by the whole loop, so this also shows that no earlier refused map left an
    // attribute behind.
    EXPECT_TRUE(rule_.attributes.empty()) << c.yaml;
  }
}

TEST_F(AssetAttributeReaderTest, AnEqualAttributeKeepsTheFirstMask) {
  ASSERT_EQ(Read("{type: hardware, key: AssetKey_Model, pattern: 'm=(\\w+)', user_visible: no}"),
            std::nullopt);
  // This attribute would have the default mask 7, but it equals the stored one and is discarded,
  // so the 3 from the first read remains.
  ASSERT_EQ(Read("{type: hardware, key: AssetKey_Model, pattern: 'm=(\\w+)'}"), std::nullopt);
  ASSERT_EQ(rule_.attributes.size(), 1u);
  EXPECT_EQ(rule_.attributes[0].mask, 3);

  ASSERT_EQ(Read("{type: hardware, key: AssetKey_Model, pattern: 'm=(\\w+)', "
                 "post_processor: delete_no_printable}"),
            std::nullopt);
  // The post processor does take part in equality, so the same key and pattern now count as a
  // second attribute.
  EXPECT_EQ(rule_.attributes.size(), 2u);
}

}  // namespace
}  // namespace asset_discovery

/*
 * Runs ReadHostParam on small YAML maps and checks the host fields of the rule or the refusal
 * message. Keywords such as the role become enum values, while type and vendor texts become ids in
 * the localization index, so tests look texts up there to know which id to expect. A second map
 * read into the same rule changes just the fields it names.
 */
#include "rules/host_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "param_reader_fixture.h"
#include "yaml/yaml_convert.h"

namespace asset_discovery {
namespace {

constexpr uint32_t kPlcTypeId = 21;  // the fixed id of "HostType_Plc"

class HostReaderTest : public test::ParamReaderTest<&ReadHostParam> {
 protected:
  // The first text a test adds to the seeded index gets this id, so it fits one new text per test.
  // In the test below HostType_Plc already has id 21, which leaves Acme as the new entry.
  uint32_t NewTextId() const { return LocalizationIndex::kFirstFreeId; }
};

TEST_F(HostReaderTest, StoresEverySubKey) {
  ASSERT_EQ(Read("{vendor: Acme, type: HostType_Plc, router: 1, role: server, key: src_ip}"),
            std::nullopt);
  AssetHost expected;
  expected.router = RouterFlag::kRouter;
  expected.key = HostKey::kSrcIp;
  expected.role = HostRole::kServer;
  expected.type = kPlcTypeId;
  expected.vendor = NewTextId();
  EXPECT_EQ(rule_.host, expected);
  ASSERT_NE(index_.FindKey("Acme"), nullptr);
  EXPECT_EQ(index_.FindKey("Acme")->id, NewTextId());
}

TEST_F(HostReaderTest, NullIsAnOrdinaryText) {
  ASSERT_EQ(Read("{vendor: null}"), std::nullopt);
  ASSERT_NE(index_.FindKey("null"), nullptr);
  EXPECT_EQ(rule_.host.vendor, index_.FindKey("null")->id);
}

TEST_F(HostReaderTest, ASecondHostMapOverridesFieldByField) {
  ASSERT_EQ(Read("{key: src_mac, vendor: Acme, role: client}"), std::nullopt);
  ASSERT_EQ(Read("{vendor: Other, role: server}"), std::nullopt);
  // The second map has no key entry, so the value from the first must survive.
  EXPECT_EQ(rule_.host.key, HostKey::kSrcMac);
  EXPECT_EQ(rule_.host.role, HostRole::kServer);
  EXPECT_EQ(rule_.host.vendor, index_.FindKey("Other")->id);
}

TEST_F(HostReaderTest, RefusesBadMapsWithTheirMessage) {
  struct Case {
    const char* yaml;
    const char* message;
  };
  const std::vector<Case> cases{
      {"{}", "Invalid rule format. Rule host param syntax error for rule id \"7\""},
      {"[key, src_ip]", "Invalid rule format. Rule host param syntax error for rule id \"7\""},
      {"{key: {nested: map}}",
       "Invalid rule format. Rule host param syntax error for rule id \"7\""},
      {"{role: ''}",
       "Invalid rule format. Asset host value not specified for \"role\" for rule id \"7\""},
      // The value is checked before the name.
      {"{model: ''}",
       "Invalid rule format. Asset host value not specified for \"model\" for rule id \"7\""},
      {"{model: S7}", "Invalid rule format. Bad host parameter name \"model\" for rule id \"7\""},
      {"{key: SRC_IP}",
       "Invalid rule format. Bad asset host key parameter \"SRC_IP\" for rule id \"7\""},
      // "role" is visited before "vendor", wherever the file puts them.
      {"{vendor: '', role: boss}",
       "Invalid rule format. Bad asset host role parameter \"boss\" for rule id \"7\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Read(c.yaml), c.message) << c.yaml;
  }
}

TEST_F(HostReaderTest, RouterIsABooleanDigitText) {
  struct Case {
    const char* text;
    std::optional<RouterFlag> router;  // nothing: refused with the router message
  };
  // Leading zeros and one sign are accepted as long as the number is 0 or 1: 001 gives 1 and -0
  // gives 0, while -1, 10 and 2 are refused. So are true and yes, although they count as booleans
  // in the scanner settings.
  const std::vector<Case> cases{
      {"1", RouterFlag::kRouter},
      {"01", RouterFlag::kRouter},
      {"001", RouterFlag::kRouter},
      {"+1", RouterFlag::kRouter},
      {"0", RouterFlag::kNotRouter},
      {"00", RouterFlag::kNotRouter},
      {"+0", RouterFlag::kNotRouter},
      {"-0", RouterFlag::kNotRouter},
      {"-1", std::nullopt},
      {"10", std::nullopt},
      {"2", std::nullopt},
      {"true", std::nullopt},
      {"yes", std::nullopt},
      {"+", std::nullopt},
      {" 1", std::nullopt},
  };
  for (const Case& c : cases) {
    // Clears the router left by the case before; otherwise a refused text could not be seen to
    // leave kNone.
    rule_.host = {};
    // The quotes keep the text exact; a plain scalar would lose the leading space of the last
    // case.
    const std::optional<std::string> failure = Read(std::string("{router: '") + c.text + "'}");
    if (c.router) {
      EXPECT_EQ(failure, std::nullopt) << c.text;
      EXPECT_EQ(rule_.host.router, *c.router) << c.text;
    } else {
      EXPECT_EQ(failure, std::string("Invalid rule format. Bad asset host router parameter \"") +
                             c.text +
                             "\" for rule id \"7\" (bad lexical cast: source type value could "
                             "not be interpreted as target)")
          << c.text;
      EXPECT_EQ(rule_.host.router, RouterFlag::kNone) << c.text;
    }
  }
  // The empty text is caught by the general check for missing values, before the conversion to a
  // number, so its message carries no cast error.
  EXPECT_EQ(Read("{router: ''}"),
            "Invalid rule format. Asset host value not specified for \"router\" for rule id \"7\"");
}

}  // namespace
}  // namespace asset_discovery

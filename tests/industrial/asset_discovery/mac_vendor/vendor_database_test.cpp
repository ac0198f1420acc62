#include "mac_vendor/vendor_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/asset_exception.h"
#include "common/precondition.h"
#include "common/trace_levels.h"
#include "mac_vendor/vendor_rules.h"
#include "settings/settings_tree.h"
#include "support/recording_tracer.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr uint32_t kApiVersion = 6;

VendorRule Rule(uint32_t id, std::initializer_list<std::string> macTexts) {
  CommonRule common(nullptr);
  common.id = id;
  common.confidence = 50;
  common.host.vendor = 70;
  const std::vector<std::string> texts(macTexts);
  return VendorRule(std::move(common), VendorRules::CreateVendorTable(id, texts, nullptr));
}

class VendorDatabaseTest : public ::testing::Test {
 protected:
  VendorDatabase& Database(bool verbose = false) {
    database_.emplace(&tracer_, ReadSettings(verbose ? "verboseOutput: true" : ""), filter_);
    return *database_;
  }

  // The id of the rule found for `mac`, 0 for none.
  uint32_t FoundId(uint64_t mac) const {
    const VendorRule* rule = database_->FindRule(mac);
    return rule == nullptr ? 0 : rule->common.id;
  }

  std::string AddFailure(const VendorRule& rule) {
    try {
      database_->AddRule(rule);
    } catch (const AssetException& error) {
      return error.what();
    }
    return "added";
  }

  test::RecordingTracer tracer_;
  RuleFilter filter_{kApiVersion, ProductArea::kPlexa};
  std::optional<VendorDatabase> database_;
};

TEST_F(VendorDatabaseTest, LongestPrefixWins) {
  VendorDatabase& database = Database();
  database.AddRule(Rule(1, {"00:1A"}));
  database.AddRule(Rule(2, {"00:1A:2B:3C"}));
  database.AddRule(Rule(3, {"00:1A:2B:C"}));
  database.AddRule(Rule(4, {"00:1A:2B:3C:4D:5E", "F"}));
  EXPECT_FALSE(database.IsCompiled());
  EXPECT_EQ(FoundId(0x001A2B3C4D5E), 0u) << "nothing before Compile";
  database.Compile();
  ASSERT_TRUE(database.IsCompiled());

  std::vector<uint64_t> shifts;
  for (const MacPrefixTable& table : database.Tables()) {
    shifts.push_back(table.shift);
  }
  EXPECT_THAT(shifts, ElementsAre(0, 16, 20, 32, 44));

  struct Case {
    uint64_t mac;
    uint32_t id;
  };
  const std::vector<Case> cases{
      {0x001A2B3C4D5E, 4}, {0x001A2B3C4D5F, 2}, {0x001A2B3C0001, 2}, {0x001A2BC00000, 3},
      {0x001A2BCFFFFF, 3}, {0x001A2BB00000, 1}, {0x001AFF000001, 1}, {0x001B00000000, 0},
      {0xF00000000000, 4}, {0xFFFFFFFFFFFF, 4}, {0x000000000000, 0}, {0x0E1A2B3C4D5E, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FoundId(c.mac), c.id) << std::hex << c.mac;
  }
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

// Rule 2 comes first in rule order (its lowest prefix value is lower), although it was added
// second, so it keeps the prefix both rules name.
TEST_F(VendorDatabaseTest, PrefixHeldByEarlierRuleStaysWithIt) {
  VendorDatabase& database = Database();
  database.AddRule(Rule(1, {"00:1A:2B", "33:44"}));
  database.AddRule(Rule(2, {"00:1A:2B", "11:22"}));
  database.Compile();
  EXPECT_EQ(FoundId(0x001A2B000001), 2u);
  EXPECT_EQ(FoundId(0x334400000001), 1u);
  EXPECT_EQ(FoundId(0x112200000001), 2u);
  const std::string line =
      "[VendorDatabase] InsertRule Mac prefix: \"00:1A:2B\" from rule with id {1}, with Mac "
      "prefix table: [00:1A:2B, 33:44], already exist for rule with id {2}, Mac prefix table: "
      "[11:22, 00:1A:2B]";
  EXPECT_THAT(tracer_.Lines(), ElementsAre(test::RecordingTracer::Line{kTraceError, line}));

  tracer_.Clear();
  database.Compile();
  EXPECT_EQ(database.Tables().size(), 2u);
  EXPECT_EQ(FoundId(0x001A2B000001), 2u);
  EXPECT_THAT(tracer_.TextsAt(kTraceError), ElementsAre(line)) << "a rebuild traces again";
}

// Rule 1 holds the prefix; rule 3, which comes before it, holds the same prefix followed by a
// zero digit. The line names the holder.
TEST_F(VendorDatabaseTest, PrefixHeldTraceNamesTheHolder) {
  VendorDatabase& database = Database();
  database.AddRule(Rule(1, {"02", "00:1A:2B"}));
  database.AddRule(Rule(2, {"03", "00:1A:2B"}));
  database.AddRule(Rule(3, {"01", "00:1A:2B:00"}));
  database.Compile();
  EXPECT_EQ(FoundId(0x001A2B010000), 1u);
  EXPECT_EQ(FoundId(0x001A2B000000), 3u);
  EXPECT_EQ(FoundId(0x030000000000), 2u);
  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre("[VendorDatabase] InsertRule Mac prefix: \"00:1A:2B\" from rule with "
                          "id {2}, with Mac prefix table: [03, 00:1A:2B], already exist for rule "
                          "with id {1}, Mac prefix table: [02, 00:1A:2B]"));
}

class CoveredPrefixTest : public VendorDatabaseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CoveredPrefixTest, PrefixUnderShorterOneIsInsertedAndTracedWhenVerbose) {
  const bool verbose = GetParam();
  VendorDatabase& database = Database(verbose);
  database.AddRule(Rule(2, {"00:1A:2B:3C"}));
  database.AddRule(Rule(1, {"00:1A"}));
  database.Compile();
  EXPECT_EQ(FoundId(0x001A2B3C0001), 2u);
  EXPECT_EQ(FoundId(0x001AFF000001), 1u);
  const std::vector<test::RecordingTracer::Line> lines{
      {kTraceDebug,
       "[VendorDatabase] InsertRule Mac prefix: \"00:1A:2B:3C\" from rule with id {2}, with Mac "
       "prefix table: [00:1A:2B:3C], has included to rule with id {1}, Mac prefix table: "
       "[00:1A]"}};
  EXPECT_EQ(tracer_.Lines(), verbose ? lines : std::vector<test::RecordingTracer::Line>{});
}

TEST_P(CoveredPrefixTest, ShorterPrefixInsertedAfterLongerIsNotTraced) {
  VendorDatabase& database = Database(GetParam());
  database.AddRule(Rule(1, {"1A"}));
  database.AddRule(Rule(2, {"01", "1A:2B:3C"}));  // first in rule order
  database.Compile();
  EXPECT_EQ(FoundId(0x1A2B3C000001), 2u);
  EXPECT_EQ(FoundId(0x1A2B3D000001), 1u);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Verbose, CoveredPrefixTest, ::testing::Bool());

TEST_F(VendorDatabaseTest, RefusedRulesKeepTheirIds) {
  Database();
  database_->AddRule(Rule(1, {"0A", "33:44"}));
  EXPECT_EQ(AddFailure(Rule(1, {"55"})),
            "Unable to add new vendor rule. Rule id \"1\" already exist");

  // The same prefix values (0A and A alike) and content: id, message and confidence do not count.
  VendorRule identical = Rule(2, {"A", "33:44"});
  identical.common.message = "another message";
  identical.common.confidence = 99;
  EXPECT_EQ(AddFailure(identical),
            "Unable to add new vendor rule. Rule with id \"2\" is identical to existing rule with "
            "id \"1\"");
  EXPECT_EQ(AddFailure(Rule(2, {"66"})),
            "Unable to add new vendor rule. Rule id \"2\" already exist")
      << "the id of an identical rule stays taken";

  VendorRule otherVersion = Rule(3, {"A", "33:44"});
  otherVersion.common.version = "3.0";
  EXPECT_EQ(AddFailure(otherVersion), "added");
  EXPECT_EQ(AddFailure(Rule(4, {"0A"})), "added") << "a proper beginning differs";

  database_->Compile();
  EXPECT_EQ(FoundId(0x0A0000000000), 4u) << "the shorter sequence comes first";
  EXPECT_EQ(FoundId(0x334400000000), 1u);
  EXPECT_EQ(FoundId(0x550000000000), 0u);
  EXPECT_EQ(FoundId(0x660000000000), 0u);
}

TEST_F(VendorDatabaseTest, RulesOfTheSameFirstPrefixAreOrderedByTheirOtherPrefixes) {
  Database();
  database_->AddRule(Rule(1, {"00:1A", "00:3C"}));
  database_->AddRule(Rule(2, {"00:2B", "00:1A"}));
  database_->AddRule(Rule(3, {"00:1A"}));
  database_->AddRule(Rule(4, {"00:09"}));
  database_->Compile();
  EXPECT_EQ(FoundId(0x001A00000000), 3u) << "a proper beginning comes first";
  const auto held = [](uint32_t id, std::string_view table) {
    return "[VendorDatabase] InsertRule Mac prefix: \"00:1A\" from rule with id {" +
           std::to_string(id) + "}, with Mac prefix table: [" + std::string(table) +
           "], already exist for rule with id {3}, Mac prefix table: [00:1A]";
  };
  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre(held(2, "00:1A, 00:2B"), held(1, "00:1A, 00:3C")));
}

TEST_F(VendorDatabaseTest, RulesWithoutPrefixesAreComparedByContent) {
  Database();
  database_->AddRule(Rule(1, {"bad"}));
  EXPECT_EQ(AddFailure(Rule(2, {"worse"})),
            "Unable to add new vendor rule. Rule with id \"2\" is identical to existing rule with "
            "id \"1\"");
  VendorRule otherVendor = Rule(3, {});
  otherVendor.common.host.vendor = 71;
  EXPECT_EQ(AddFailure(otherVendor), "added");
  EXPECT_EQ(AddFailure(Rule(4, {"00:1A"})), "added");
  database_->Compile();
  EXPECT_EQ(FoundId(0x001A00000000), 4u);
}

TEST_F(VendorDatabaseTest, FilteredRulesAreDroppedSilently) {
  Database();
  VendorRule later = Rule(1, {"00:1A"});
  later.common.api_from = kApiVersion + 1;
  VendorRule otherArea = Rule(2, {"00:1B"});
  otherArea.common.areas = {ProductArea::kBrask};
  database_->AddRule(later);
  database_->AddRule(otherArea);
  database_->Compile();
  EXPECT_FALSE(database_->IsCompiled());
  EXPECT_EQ(FoundId(0x001A00000000), 0u);

  EXPECT_EQ(AddFailure(Rule(1, {"00:1C"})), "added") << "a dropped rule takes no id";
  database_->Compile();
  EXPECT_EQ(FoundId(0x001C00000000), 1u);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

TEST_F(VendorDatabaseTest, RulesWithoutPrefixesLeaveDatabaseUncompiled) {
  Database();
  database_->AddRule(Rule(1, {"bad"}));
  database_->Compile();
  EXPECT_FALSE(database_->IsCompiled());
  EXPECT_EQ(FoundId(0), 0u);
  EXPECT_EQ(FoundId(0xFFFFFFFFFFFF), 0u);
}

TEST_F(VendorDatabaseTest, PrefixLengthOutsideOneToTwelveDigitsBreaksTheContract) {
  Database();
  for (const uint64_t digits : {0, 13}) {
    VendorRule rule = Rule(1, {});
    rule.macPrefixes.insert(MacPrefixEntry{.value = 1, .digits = digits, .text = "1"});
    EXPECT_THROW(database_->AddRule(rule), PreconditionFailure) << digits;
  }
  EXPECT_EQ(AddFailure(Rule(1, {"1"})), "added") << "a refused rule takes no id";
}

}  // namespace
}  // namespace asset_discovery

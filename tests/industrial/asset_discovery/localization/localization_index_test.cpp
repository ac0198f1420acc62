/*
 * Checks the localization index, which maps ids to texts and back, together with the functions
 * that seed, extend and query it. FixedEntries is the reference list: the key table and a freshly
 * seeded index are compared with it, and later tests append the entries they expect to be added.
 * The remaining tests cover how new ids are chosen, how clashes are refused and which messages the
 * failures carry.
 */
#include "localization/localization_index.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "common/asset_exception.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAreArray;
using ::testing::StrEq;
using ::testing::ThrowsMessage;

// The defaulted comparison lets the matchers compare whole lists of entries.
struct IdAndKey {
  uint32_t id;
  std::string key;
  bool operator==(const IdAndKey&) const = default;
};

// Written in ascending id order, because the tests compare it element by element with the index's
// own iteration order. The numbering has gaps at 10 to 16 and after 44, so the position in the
// list is not the id. The static list is built once and returned by reference.
const std::vector<IdAndKey>& FixedEntries() {
  static const std::vector<IdAndKey> entries{
      {1, "HostType_Key"},
      {2, "AssetKey_Os"},
      {3, "HostVendor_Key"},
      {4, "AssetKey_Model"},
      {5, "AssetKey_HostName"},
      {6, "AssetKey_HardwareVersion"},
      {7, "AssetKey_SoftwareVendor"},
      {8, "AssetKey_SoftwareModel"},
      {9, "AssetKey_SoftwareVersion"},
      {17, "HostType_HmiScada"},
      {18, "HostType_Ied"},
      {19, "HostType_Server"},
      {20, "HostType_Workstation"},
      {21, "HostType_Plc"},
      {22, "HostType_IStation"},
      {23, "HostType_Mobile"},
      {24, "HostType_NetworkDevice"},
      {25, "HostType_Other"},
      {26, "HostType_Laptop"},
      {27, "HostType_HmiPanel"},
      {28, "HostType_Printer"},
      {29, "HostType_UPS"},
      {30, "HostType_NetworkCamera"},
      {31, "HostType_Gateway"},
      {32, "HostType_StorageSystem"},
      {33, "HostType_Firewall"},
      {34, "HostType_Switch"},
      {35, "HostType_VirtualSwitch"},
      {36, "HostType_Router"},
      {37, "HostType_VirtualRouter"},
      {38, "HostType_WiFi"},
      {39, "HostType_Historian"},
      {40, "HostType_InterfaceAddress"},
      {41, "HostType_SubnetMask"},
      {42, "HostType_IntermediateProtocol"},
      {43, "AssetKey_DomainAndUserName"},
      {44, "AssetKey_DhcpPdu"},
  };
  return entries;
}

// Copies in iteration order and does not sort, so a comparison with the result also checks that
// the index iterates by id.
std::vector<IdAndKey> Contents(const LocalizationIndex& index) {
  std::vector<IdAndKey> contents;
  for (const LocalizationEntry& entry : index) {
    contents.push_back({entry.id, entry.key});
  }
  return contents;
}

// Appends without sorting, so the added entries have to be given in ascending order with ids above
// 44.
std::vector<IdAndKey> FixedEntriesThen(std::vector<IdAndKey> added) {
  std::vector<IdAndKey> expected = FixedEntries();
  expected.insert(expected.end(), added.begin(), added.end());
  return expected;
}

// GoogleTest creates a new fixture object for each test, so texts added by one test do not reach
// the next.
class SeededIndexTest : public ::testing::Test {
 protected:
  SeededIndexTest() { SeedLocalizationIndex(index_); }
  LocalizationIndex index_;
};

TEST(LocalizationKeyTableTest, HoldsExactlyTheFixedTexts) {
  const LocalizationKeyMap& table = LocalizationKeyTable();
  // Equal sizes together with every fixed text being found rule out extra entries in the table.
  ASSERT_EQ(table.size(), FixedEntries().size());
  for (const IdAndKey& fixed : FixedEntries()) {
    const auto found = table.find(fixed.key);
    ASSERT_NE(found, table.end()) << fixed.key;
    EXPECT_EQ(found->second, fixed.id) << fixed.key;
  }
  // Repeated calls return the same table object, not a new copy.
  EXPECT_EQ(&table, &LocalizationKeyTable());
}

TEST_F(SeededIndexTest, HoldsTheFixedEntriesInIdOrderBothWays) {
  EXPECT_THAT(Contents(index_), ElementsAreArray(FixedEntries()));
  for (const IdAndKey& fixed : FixedEntries()) {
    const LocalizationEntry* byKey = index_.FindKey(fixed.key);
    ASSERT_NE(byKey, nullptr) << fixed.key;
    EXPECT_EQ(byKey->id, fixed.id);
    const LocalizationEntry* byId = index_.FindId(fixed.id);
    ASSERT_NE(byId, nullptr) << fixed.id;
    EXPECT_EQ(byId->key, fixed.key);
  }
  // New ids start at 65 although the largest fixed id is 44.
  EXPECT_EQ(index_.NextId(), 65u);
}

TEST_F(SeededIndexTest, FindsNothingForReservedIdsOrOtherTexts) {
  // These are the edges of the gaps in the fixed numbering, plus 0 and 65, the first id that a new
  // text would get.
  for (uint32_t id : {0u, 10u, 16u, 45u, 64u, 65u}) {
    EXPECT_EQ(index_.FindId(id), nullptr) << id;
  }
  // Lookup is exact: a change of case, a trailing space or a mere prefix finds nothing.
  for (const char* key : {"", "hosttype_plc", "HostType_Plc ", "HostType_Pl"}) {
    EXPECT_EQ(index_.FindKey(key), nullptr) << key;
  }
}

TEST_F(SeededIndexTest, UpdateKeepsFixedIdsAndNumbersNewTextsFrom65) {
  // A fixed text returns its existing id 21 and leaves the size unchanged.
  EXPECT_EQ(UpdateLocalizationIndex(7, "HostType_Plc", index_), 21u);
  EXPECT_EQ(index_.size(), FixedEntries().size());

  EXPECT_EQ(UpdateLocalizationIndex(7, "hosttype_plc", index_), 65u);
  EXPECT_EQ(UpdateLocalizationIndex(7, "AssetKey_Vendor", index_), 66u);
  // The text alone decides the id: another rule asking for the same text gets 65 again and no new
  // entry.
  EXPECT_EQ(UpdateLocalizationIndex(8, "hosttype_plc", index_), 65u);

  EXPECT_THAT(Contents(index_),
              ElementsAreArray(FixedEntriesThen({{65, "hosttype_plc"}, {66, "AssetKey_Vendor"}})));
  EXPECT_EQ(index_.FindKey("AssetKey_Vendor")->id, 66u);
  EXPECT_EQ(index_.FindId(65)->key, "hosttype_plc");
}

TEST_F(SeededIndexTest, UpdateRefusesAnEmptyKeyNamingTheRule) {
  EXPECT_THAT([&] { UpdateLocalizationIndex(4711, "", index_); },
              ThrowsMessage<AssetException>(
                  StrEq("Unable to update asset attribute localization index: localization key is "
                        "empty for rule id \"4711\"")));
  // The refused update must leave the index as it was.
  EXPECT_EQ(index_.size(), FixedEntries().size());
}

// Without seeding, a fixed text still takes its id from the key table and not the next free
// number. HostType_Plc gets 21 even after 65 has been given out, and iteration then places it
// between 2 and 65.
TEST(UnseededIndexTest, UpdateGivesFixedTextsTheirFixedIds) {
  LocalizationIndex index;
  EXPECT_TRUE(index.empty());
  EXPECT_EQ(index.NextId(), 65u);
  EXPECT_EQ(UpdateLocalizationIndex(1, "AssetKey_Os", index), 2u);
  EXPECT_EQ(UpdateLocalizationIndex(1, "Custom", index), 65u);
  EXPECT_EQ(UpdateLocalizationIndex(1, "HostType_Plc", index), 21u);
  EXPECT_THAT(Contents(index), ElementsAreArray(std::vector<IdAndKey>{
                                   {2, "AssetKey_Os"}, {21, "HostType_Plc"}, {65, "Custom"}}));
}

TEST_F(SeededIndexTest, GetLocalizationKeyFindsPresentIdsOnly) {
  EXPECT_EQ(GetLocalizationKey(3, 1, index_), "HostType_Key");
  const uint32_t added = UpdateLocalizationIndex(3, "modbus", index_);
  EXPECT_EQ(GetLocalizationKey(3, added, index_), "modbus");

  EXPECT_THAT([&] { GetLocalizationKey(12, 10, index_); },
              ThrowsMessage<AssetException>(
                  StrEq("Unable to get asset attribute localization key: invalid attribute index "
                        "\"10\" for rule id \"12\"")));
  // The largest 32-bit id is refused like any other absent one, and it appears in the message as
  // an unsigned number.
  EXPECT_THAT([&] { GetLocalizationKey(0, 4294967295u, index_); },
              ThrowsMessage<AssetException>(
                  StrEq("Unable to get asset attribute localization key: invalid attribute index "
                        "\"4294967295\" for rule id \"0\"")));
}

// A refused insert returns the entry that stands in the way, whether the clash is over the key or
// the id.
TEST_F(SeededIndexTest, InsertRefusesATakenKeyOrId) {
  struct Case {
    LocalizationEntry entry;
    IdAndKey blocker;
  };
  const std::vector<Case> cases{
      {{70, "HostType_Plc"}, {21, "HostType_Plc"}},
      {{21, "Other text"}, {21, "HostType_Plc"}},
  };
  for (const Case& c : cases) {
    const auto [entry, inserted] = index_.Insert(c.entry);
    EXPECT_FALSE(inserted) << c.entry.key;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ((IdAndKey{entry->id, entry->key}), c.blocker);
  }
  EXPECT_THAT(Contents(index_), ElementsAreArray(FixedEntries()));

  // Id 70 and this text were each part of a refused insert above. That they can be used now shows
  // that a refusal leaves no half of an entry behind in either lookup.
  const auto [entry, inserted] = index_.Insert({70, "Other text"});
  EXPECT_TRUE(inserted);
  EXPECT_EQ(entry->id, 70u);
  EXPECT_EQ(index_.FindKey("Other text"), entry);
}

TEST(NextIdTest, FollowsTheLargestIdButNeverReturnsAReservedOrTakenId) {
  struct Case {
    std::vector<uint32_t> ids;
    uint32_t expected;
  };
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
  // The next id follows the largest one and does not fill gaps below it: 3 and 200 give 201. After
  // the largest 32-bit value there is no successor, so the search restarts at 65 and takes the
  // first free id, which is 67 when 65, 66 and 68 are taken.
  const std::vector<Case> cases{
      {{}, 65},   {{1}, 65},  {{44}, 65},      {{62}, 65},   {{63}, 64},
      {{64}, 65}, {{65}, 66}, {{3, 200}, 201}, {{kMax}, 65}, {{65, 66, 68, kMax}, 67},
  };
  for (const Case& c : cases) {
    LocalizationIndex index;
    for (uint32_t id : c.ids) {
      index.Insert({id, "text " + std::to_string(id)});
    }
    EXPECT_EQ(index.NextId(), c.expected) << ::testing::PrintToString(c.ids);
  }
}

// HostType_Plc and FromRule are already present and use up no number, so "Brand new" gets 66,
// directly after 65. Its second occurrence is skipped too, and the last text ends at 68.
TEST_F(SeededIndexTest, ProductAttributesAddOnlyNewTextsInListOrder) {
  EXPECT_EQ(UpdateLocalizationIndex(1, "FromRule", index_), 65u);
  AddProductAttributes(index_, {"HostType_Plc", "Brand new", "FromRule", "Brand new", "", "z"});
  EXPECT_THAT(Contents(index_), ElementsAreArray(FixedEntriesThen(
                                    {{65, "FromRule"}, {66, "Brand new"}, {67, ""}, {68, "z"}})));
  EXPECT_EQ(index_.FindKey("")->id, 67u);
}

}  // namespace
}  // namespace asset_discovery

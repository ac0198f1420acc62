#include "factory/asset_discovery_factory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "common/precondition.h"
#include "common/trace_levels.h"
#include "factory_fixture.h"

namespace asset_discovery {
namespace {

using test::BuildZip;
using test::FactoryInputs;
using test::FactoryTest;
using test::ReadDataFile;
using test::RecordingTracer;
using test::ZipEntry;
using test::ZipMethod;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::StartsWith;

using Line = RecordingTracer::Line;

const std::string kPrefix = kAssetDiscoveryPrefix;

// The lines with every elapsed time replaced by N, so that a whole run compares exactly.
std::vector<Line> WithoutTimes(std::vector<Line> lines) {
  const std::string elapsed = "Elapsed ";
  for (Line& line : lines) {
    const size_t at = line.text.find(elapsed);
    if (at != std::string::npos) {
      const size_t digits = at + elapsed.size();
      const size_t end = line.text.find_first_not_of("0123456789", digits);
      if (end > digits && line.text.compare(end, std::string::npos, "ms") == 0) {
        line.text.replace(digits, end - digits, "N");
      }
    }
  }
  return lines;
}

std::vector<uint32_t> IdsOf(const AssetDatabase& database) {
  std::vector<uint32_t> ids;
  for (uint32_t index = 0; index < database.RuleCount(); ++index) {
    ids.push_back(database.Rule(index).common.id);
  }
  return ids;
}

// An asset rule in flow style whose pattern and description name its id.
std::string AssetRule(uint32_t id, const std::string& extraKeys = "") {
  return "asset_rule: {id: " + std::to_string(id) +
         ", confidence: 50, message: m, asset: {type: software, key: AssetKey_Model, "
         "description: Model " +
         std::to_string(id) + "}, protocols: [tcp], prefilter: {pattern: rule" +
         std::to_string(id) + "}" + extraKeys + "}\n";
}

std::string ArchiveOf(const std::string& path, const std::string& ruleText) {
  return BuildZip({{path, ruleText}, {"protocol_stack_features_v3.yaml", "features: {}\n"}});
}

TEST_F(FactoryTest, SuccessfulCreationTracesEveryStepInOrder) {
  ASSERT_NE(Create(FactoryInputs{}), nullptr);

  auto debug = [](const char* text) { return Line{kTraceDebug, kPrefix + text}; };
  auto info = [](const char* text) { return Line{kTraceInfo, kPrefix + text}; };
  EXPECT_THAT(
      WithoutTimes(tracer_.Lines()),
      ElementsAre(debug("Starting asset discovery factory creation"),
                  debug("Creating protocol stack table"), debug("Protocol stack table created"),
                  debug("Loading settings"), debug("Settings loaded"),
                  debug("Creating asset discovery factory"),
                  debug("Asset discovery factory created"), debug("Creating archive reader"),
                  debug("Archive reader created"), debug("Reading archive"), debug("Archive read"),
                  debug("Checking features"), debug("Features checked"),
                  debug("Setting product attributes list"), debug("Product attributes list set"),
                  debug("Compiling database"), info("Starting database compilation"),
                  info("Compiling asset database"), info("asset database compiled. Elapsed Nms"),
                  info("Compiling fingerprint database"),
                  info("fingerprint database compiled. Elapsed Nms"),
                  info("Compiling vendor database"), info("vendor database compiled. Elapsed Nms"),
                  debug("Checking database compilation status"),
                  info("Database compilation completed. Elapsed Nms"), debug("Database compiled"),
                  debug("Checking localization table"), debug("Localization table checked"),
                  debug("Asset discovery factory creation completed")));
}

TEST_F(FactoryTest, LoadsEveryRuleKindAndTheTextsForTheHost) {
  const auto factory = Create(FactoryInputs{});
  ASSERT_NE(factory, nullptr);

  const AssetDatabase& assets = *factory->GetAssetDatabase();
  EXPECT_THAT(IdsOf(assets), ElementsAre(1001, 1002, 1003, 2001, 2002));
  EXPECT_TRUE(assets.IsCompiled());
  // A protocol rule's description became the protocol id of its key.
  EXPECT_EQ(assets.Rule(3).common.attributes[0].value, AttributeValue(int32_t{502}));

  const FingerprintDatabase::RuleList* syn =
      factory->GetFingerprintDatabase()->FindBucket(FingerprintKey(0, kTcpFlagSyn, false));
  ASSERT_NE(syn, nullptr);
  EXPECT_EQ(syn->at(0).common.id, 3001u);

  const VendorDatabase& vendors = *factory->GetVendorDatabase();
  ASSERT_NE(vendors.FindRule(0x001A2B000001), nullptr);
  EXPECT_EQ(vendors.FindRule(0x001A2B000001)->common.id, 4001u);
  EXPECT_EQ(vendors.FindRule(0x001A2CD00001)->common.id, 4002u);
  EXPECT_EQ(vendors.FindRule(0x001A2C000001)->common.id, 4001u);

  EXPECT_THAT(factory->GetProtocolStackKeys(),
              ElementsAre("http", "modbus", "profinet", "s7comm", "snmp"));
  EXPECT_EQ(factory->GetProtocolStackFeatures(),
            ReadDataFile("rules/protocol_stack_features_v3.yaml"));
  EXPECT_EQ(factory->GetVersion(), "5.0.0.351");
  EXPECT_EQ(factory->GetStatus().code, 0);
  EXPECT_EQ(factory->GetTracer(), &tracer_);
  EXPECT_EQ(factory->GetProfiler(), &profiler_);
  EXPECT_THAT(tracer_.TextsAt(kTraceError), IsEmpty());
  EXPECT_THAT(tracer_.TextsAt(kTraceWarning), IsEmpty());
}

// Rule files written in Latin-1 load whole, every text byte for byte.
TEST_F(FactoryTest, RuleFileInLatin1LoadsWithItsBytes) {
  FactoryInputs inputs;
  inputs.rulesArchive = ArchiveOf("rules/latin1.yaml",
                                  "# Regeln f\xFCr Ger\xE4te\n"
                                  "vendor_rule:\n"
                                  "  id: 4101\n"
                                  "  confidence: 100\n"
                                  "  message: M\xFCller Ger\xE4tebau # \xA9\n"
                                  "  host: {vendor: 'M\xFCller & S\xF6hne'}\n"
                                  "  vendor_mac_list: [00:1B:2C]\n"
                                  "asset_rule:\n"
                                  "  id: 4102\n"
                                  "  confidence: 50\n"
                                  "  message: \"Caf\xE9 \\u00E9\"\n"
                                  "  version: |\n"
                                  "    3.1 r\xE9v. \xB2\n"
                                  "  asset: {type: software, key: AssetKey_Model, description: "
                                  "Mod\xE8le}\n"
                                  "  protocols: [tcp]\n"
                                  "  prefilter: {pattern: caf\xE9}\n");
  const auto factory = Create(inputs);
  ASSERT_NE(factory, nullptr);
  EXPECT_THAT(tracer_.TextsAt(kTraceError), IsEmpty());
  EXPECT_THAT(tracer_.TextsAt(kTraceWarning), IsEmpty());
  const LocalizationIndex& index = factory->GetLocalizationIndex();
  const auto keyOf = [&index](uint32_t id) {
    const LocalizationEntry* entry = index.FindId(id);
    return entry != nullptr ? entry->key : "<no key>";
  };

  const VendorRule* vendor = factory->GetVendorDatabase()->FindRule(0x001B2C000001);
  ASSERT_NE(vendor, nullptr);
  EXPECT_EQ(vendor->common.message, "M\xFCller Ger\xE4tebau");
  ASSERT_TRUE(vendor->common.host.vendor.has_value());
  EXPECT_EQ(keyOf(*vendor->common.host.vendor), "M\xFCller & S\xF6hne");

  const AssetDatabase& assets = *factory->GetAssetDatabase();
  ASSERT_EQ(assets.RuleCount(), 1u);
  const auto& asset = assets.Rule(0);
  EXPECT_EQ(asset.common.message, "Caf\xE9 \xC3\xA9");
  EXPECT_EQ(asset.common.version, "3.1 r\xE9v. \xB2\n");
  ASSERT_EQ(asset.prefilters.size(), 1u);
  EXPECT_EQ(asset.prefilters.begin()->pattern, "caf\xE9");
  ASSERT_EQ(asset.common.attributes.size(), 1u);
  EXPECT_EQ(keyOf(std::get<uint32_t>(asset.common.attributes[0].value)), "Mod\xE8le");
}

TEST_F(FactoryTest, ProductAttributesTakeIdsAfterEveryRuleText) {
  const auto factory = Create(FactoryInputs{});
  ASSERT_NE(factory, nullptr);
  const LocalizationIndex& index = factory->GetLocalizationIndex();
  const std::vector<LocalizationEntry> table = factory->GetLocalizationTable();

  ASSERT_EQ(table.size(), index.size());
  for (size_t i = 1; i < table.size(); ++i) {
    EXPECT_LT(table[i - 1].id, table[i].id);
  }
  EXPECT_EQ(table.front(), (LocalizationEntry{1, "HostType_Key"}));
  // The fixed key and the rule's description keep their ids; the new text comes last.
  EXPECT_EQ(index.FindKey("HostType_Plc")->id, 21u);
  EXPECT_GE(index.FindKey("SNMP agent")->id, LocalizationIndex::kFirstFreeId);
  EXPECT_LT(index.FindKey("SNMP agent")->id, table.back().id);
  EXPECT_EQ(table.back().key, "Product_Attribute_Firmware");
  EXPECT_EQ(table[table.size() - 2].id + 1, table.back().id);
}

TEST_F(FactoryTest, RuleApiVersionSettingChoosesTheRulesOnly) {
  FactoryInputs inputs;
  inputs.settings = "ruleApiVersion: 5\n";
  inputs.rulesArchive =
      ArchiveOf("rules/versions.yaml", AssetRule(1, ", api_to: 5") + AssetRule(2, ", api_from: 6"));
  const auto factory = Create(inputs);
  ASSERT_NE(factory, nullptr);

  EXPECT_EQ(factory->GetRuleFilter().apiVersion, 5u);
  EXPECT_THAT(IdsOf(*factory->GetAssetDatabase()), ElementsAre(1));
  EXPECT_EQ(factory->GetVersion(), "5.0.0.351");
}

TEST_F(FactoryTest, NullHostServiceFailsThePreconditionWithoutTracing) {
  const FactoryInputs inputs;
  EXPECT_THROW(AssetDiscoveryFactory::Create(nullptr, &profiler_, inputs.protocolStackTable,
                                             inputs.productAttributes, inputs.rulesArchive, "", 8,
                                             ProductArea::kPlexa),
               PreconditionFailure);
  EXPECT_THROW(AssetDiscoveryFactory::Create(&tracer_, nullptr, inputs.protocolStackTable,
                                             inputs.productAttributes, inputs.rulesArchive, "", 8,
                                             ProductArea::kPlexa),
               PreconditionFailure);
  EXPECT_THROW(
      AssetDiscoveryFactory(&tracer_, nullptr, LoadDefaultSettings(), 8, ProductArea::kPlexa, {}),
      PreconditionFailure);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

// ---------------------------------------------------------------------------------------------

struct FailureCase {
  const char* name;
  std::function<void(FactoryInputs&)> change;
  // Every level-300 line, the last one from the handler that ended creation.
  std::vector<std::string> errors;
  bool nothingCompiled = false;  // the level-500 line comes first
};

void PrintTo(const FailureCase& param, std::ostream* out) {
  *out << param.name;
}

class FactoryFailureTest : public FactoryTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FactoryFailureTest, EndsCreationWithTheReasonAtLevel300) {
  FactoryInputs inputs;
  GetParam().change(inputs);

  EXPECT_EQ(Create(inputs), nullptr);
  EXPECT_EQ(tracer_.TextsAt(kTraceError), GetParam().errors);
  EXPECT_EQ(tracer_.Lines().back().level, 300u);  // the number the host's tracer sees
  if (GetParam().nothingCompiled) {
    EXPECT_THAT(tracer_.TextsAt(kTraceWarning),
                ElementsAre(kPrefix + "Databases not compiled, throwing exception"));
  }
}

const std::string kNotAZip = "Unable to set read open memory: Unrecognized archive format";
const std::string kDatabaseEmpty = kPrefix + "Compile database error. Database is empty";

INSTANTIATE_TEST_SUITE_P(
    Failures, FactoryFailureTest,
    ::testing::Values(
        FailureCase{
            "MalformedProtocolStackTable",
            [](FactoryInputs& inputs) { inputs.protocolStackTable = "a: 1\nb: 2\n"; },
            {kPrefix + "Invalid asset protocol stack table format: \"Unable to create asset "
                       "protocol stack table. Table is empty\""}},
        FailureCase{"ArchiveThatIsNotAZip",
                    [](FactoryInputs& inputs) { inputs.rulesArchive = "rules/asset.yaml"; },
                    {kPrefix + "Error in rules archive: " + kNotAZip, kPrefix + kNotAZip}},
        FailureCase{"EmptyArchive",
                    [](FactoryInputs& inputs) { inputs.rulesArchive.clear(); },
                    {kPrefix + "Error in rules archive: " + kNotAZip, kPrefix + kNotAZip}},
        FailureCase{
            "ProductAttributesWithoutTheirKey",
            [](FactoryInputs& inputs) { inputs.productAttributes = "other: [a]\n"; },
            {kPrefix + "invalid product attributes file structure: \"Couldn't find subnode with "
                       "name attributes\""}},
        FailureCase{"RuleFilesOnlyUnderCapitalisedDirectory",
                    [](FactoryInputs& inputs) {
                      inputs.rulesArchive = ArchiveOf("Rules/asset.yaml", AssetRule(1));
                    },
                    {kDatabaseEmpty},
                    true},
        FailureCase{"PortOnlyRulesOnly",
                    [](FactoryInputs& inputs) {
                      inputs.rulesArchive = ArchiveOf(
                          "rules/ports.yaml",
                          "asset_rule: {id: 1, confidence: 5, message: m, protocols: [udp], "
                          "ports: {dst: [[161]]}, asset: {type: software, key: AssetKey_Model, "
                          "description: d}}\n");
                    },
                    {kDatabaseEmpty},
                    true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FactoryTest, PatternThatHyperscanRefusesEndsCreation) {
  FactoryInputs inputs;
  inputs.rulesArchive =
      ArchiveOf("rules/bad.yaml",
                "asset_rule: {id: 1, confidence: 5, message: m, protocols: [tcp], "
                "prefilter: {pattern: '(abc'}, asset: {type: software, key: "
                "AssetKey_Model, description: d}}\n");
  EXPECT_EQ(Create(inputs), nullptr);
  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre(StartsWith(kPrefix + "Unable to compile hyperscan database. Pattern "
                                               "\"(abc\" failed compilation with error: ")));
  EXPECT_EQ(tracer_.Lines().back().level, kTraceError);
}

// ---------------------------------------------------------------------------------------------

TEST_F(FactoryTest, EmptyProtocolStackTextIsTracedAndSkipsProtocolRules) {
  FactoryInputs inputs;
  inputs.protocolStackTable.clear();
  const auto factory = Create(inputs);
  ASSERT_NE(factory, nullptr);

  auto skipped = [](int id) {
    return "Error while reading rule from rules/protocol_rules.yaml. Unable to find and replace "
           "protocol stack id for rule id \"" +
           std::to_string(id) + "\". Protocol Stack ID Table is empty";
  };
  EXPECT_THAT(
      tracer_.TextsAt(kTraceError),
      ElementsAre(kPrefix + "Unable to create asset discovery protocol stack table: protocol "
                            "table buffer is empty",
                  skipped(2001), skipped(2002)));
  EXPECT_THAT(factory->GetProtocolStackKeys(), IsEmpty());
  EXPECT_THAT(IdsOf(*factory->GetAssetDatabase()), ElementsAre(1001, 1002, 1003));
}

TEST_F(FactoryTest, MissingFeaturesEntryIsTraced) {
  FactoryInputs inputs;
  std::vector<ZipEntry> entries = test::DataArchiveEntries();
  entries.pop_back();
  inputs.rulesArchive = BuildZip(entries);
  const auto factory = Create(inputs);
  ASSERT_NE(factory, nullptr);

  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre(kPrefix + "Unable to locate file: protocol_stack_features_v3.yaml"));
  EXPECT_THAT(factory->GetProtocolStackFeatures(), IsEmpty());
}

// Byte surgery on an archive written by BuildZip.
size_t Get16(const std::string& zip, size_t at) {
  return static_cast<uint8_t>(zip.at(at)) | size_t{static_cast<uint8_t>(zip.at(at + 1))} << 8;
}

size_t LocalHeaderOf(const std::string& zip, const std::string& path) {
  for (size_t at = zip.find("PK\3\4"); at != std::string::npos; at = zip.find("PK\3\4", at + 1)) {
    if (Get16(zip, at + 26) == path.size() && zip.compare(at + 30, path.size(), path) == 0) {
      return at;
    }
  }
  throw std::logic_error("no local header for " + path);
}

size_t DataOffsetOf(const std::string& zip, const std::string& path) {
  const size_t at = LocalHeaderOf(zip, path);
  return at + 30 + Get16(zip, at + 26) + Get16(zip, at + 28);
}

struct BrokenArchiveCase {
  const char* name;
  // Cuts the archive inside its last entry.
  std::function<std::string(const std::string& zip)> cut;
  std::string readError;
};

void PrintTo(const BrokenArchiveCase& param, std::ostream* out) {
  *out << param.name;
}

class FactoryBrokenArchiveTest : public FactoryTest,
                                 public ::testing::WithParamInterface<BrokenArchiveCase> {};

// The reader's failure is only traced: what was read before it stays loaded.
TEST_P(FactoryBrokenArchiveTest, KeepsTheRulesReadBeforeTheFault) {
  FactoryInputs inputs;
  inputs.rulesArchive = GetParam().cut(BuildZip({
      {"protocol_stack_features_v3.yaml", "features: {}\n", ZipMethod::kStored},
      {"rules/first.yaml", AssetRule(1), ZipMethod::kStored},
      {"rules/second.yaml", AssetRule(2), ZipMethod::kStored},
  }));
  const auto factory = Create(inputs);
  ASSERT_NE(factory, nullptr);

  EXPECT_THAT(tracer_.TextsAt(kTraceError),
              ElementsAre(kPrefix + "Error while reading archive: " + GetParam().readError));
  EXPECT_THAT(IdsOf(*factory->GetAssetDatabase()), ElementsAre(1));
}

INSTANTIATE_TEST_SUITE_P(
    Broken, FactoryBrokenArchiveTest,
    ::testing::Values(
        BrokenArchiveCase{"EndsInsideAHeader",
                          [](const std::string& zip) {
                            return zip.substr(0, LocalHeaderOf(zip, "rules/second.yaml") + 10);
                          },
                          "Unable to read archive entries. Fatal error occurred: Truncated ZIP "
                          "file header"},
        BrokenArchiveCase{"EntryDataCutShort",
                          [](const std::string& zip) {
                            return zip.substr(0, DataOffsetOf(zip, "rules/second.yaml") + 5);
                          },
                          "Unable to read archive entry data: invalid entry data size"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace asset_discovery

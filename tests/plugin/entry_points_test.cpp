#include "shared/pdk_context/asset_discovery_entry_points.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "support/host_packet.h"

// The entry points as a host linked against the plug-in library calls them.
namespace asset_discovery::test {
namespace {

using industrial_pdk::AssetDiscoveryApi;
using industrial_pdk::api8::ProductArea;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

using Line = RecordingTracer::Line;

const Line kFactoryCreated{kLevelDebug,
                           "[AssetDiscovery] Asset discovery factory creation completed"};

class EntryPointTest : public ::testing::Test {
 protected:
  void* CreateImpl3(const char* version, ProductArea area = ProductArea::kPlexa) {
    return CreateAssetDiscoveryFactoryImpl3(version, &tracer_, &profiler_,
                                            texts_.protocolStackTable, texts_.productAttributes,
                                            texts_.rulesArchive, texts_.settings, area);
  }

  RecordingTracer tracer_;
  CountingProfiler profiler_;
  FactoryTexts texts_;
};

template <typename VersionConstant>
class EveryVersionTest : public EntryPointTest {
 protected:
  static constexpr unsigned kVersion = VersionConstant::value;
  using Api = AssetDiscoveryApi<kVersion>;
};

TYPED_TEST_SUITE(EveryVersionTest, AllApiVersions, ApiVersionName);

TYPED_TEST(EveryVersionTest, HostScansThroughTheFactoryOfItsVersion) {
  constexpr unsigned kVersion = TestFixture::kVersion;
  void* created = this->CreateImpl3(std::to_string(kVersion).c_str());
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(this->tracer_.Lines().back(), (Line{kLevelInfo, AdapterLine(kVersion)}));

  auto* factory = static_cast<typename TestFixture::Api::Factory*>(created);
  EXPECT_EQ(factory->GetVersion(), "5.0.0.351");
  HostCallback<kVersion> host;
  auto scanner = factory->CreateScanner(&host);
  ASSERT_NE(scanner, nullptr);

  const Bytes banner = BannerFrame();
  const Bytes login = LoginFrame();
  EXPECT_EQ(scanner->Scan(InLayoutOf<kVersion>(HostPacket(banner))).code, 0);
  EXPECT_EQ(scanner->Scan(InLayoutOf<kVersion>(HostPacket(login))).code, 0);
  EXPECT_EQ(host.Calls(),
            AsReceivedBy(kVersion, Api8CallsForBannerAndLogin(LocalizationIds(*factory))));

  scanner.reset();
  DeleteAssetDiscoveryFactoryImpl(created);
}

TYPED_TEST(EveryVersionTest, NullCallbackGivesNoScannerAndAnErrorLine) {
  constexpr unsigned kVersion = TestFixture::kVersion;
  void* created = this->CreateImpl3(std::to_string(kVersion).c_str());
  ASSERT_NE(created, nullptr);
  auto* factory = static_cast<typename TestFixture::Api::Factory*>(created);
  this->tracer_.Clear();
  EXPECT_EQ(factory->CreateScanner(nullptr), nullptr);
  EXPECT_EQ(this->tracer_.TextsAt(kLevelError),
            std::vector<std::string>{"[AssetDiscovery] Unable to create asset discovery scanner: "
                                     "No scanner callback"});
  EXPECT_EQ(this->tracer_.Lines().back(),
            (Line{kLevelDebug, "[AssetDiscovery] Returning null scanner"}));
  DeleteAssetDiscoveryFactoryImpl(created);
}

TEST_F(EntryPointTest, RefusedVersionsAreTracedAndGiveNull) {
  struct Case {
    const char* version;
    bool factoryBuilt;  // refused only after the factory was built and destroyed again
  };
  for (const Case& c : {
           Case{"0", false}, Case{"", false}, Case{nullptr, false},  // traced as the empty text
           Case{"abc", false}, Case{"9", true}, Case{"-2", true},
           Case{"4294967296", false},            // 2^32: its low 32 bits are 0
           Case{"99999999999999999999", true},   // beyond long: read as LONG_MAX, low bits -1
           Case{"-99999999999999999999", false}  // read as LONG_MIN, low bits 0
       }) {
    const std::string text = c.version != nullptr ? c.version : "";
    SCOPED_TRACE("version \"" + text + "\"");
    tracer_.Clear();
    EXPECT_EQ(CreateImpl3(c.version), nullptr);

    const std::vector<Line> lines = tracer_.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.front(), (Line{kLevelInfo, CreatingLine(text)}));
    EXPECT_EQ(lines.back(), (Line{kLevelError, UnsupportedLine(text)}));
    if (c.factoryBuilt) {
      EXPECT_THAT(lines, Contains(kFactoryCreated));
    } else {
      EXPECT_EQ(lines.size(), 2u);
    }
    EXPECT_THAT(tracer_.TextsAt(kLevelInfo), Not(Contains(::testing::StartsWith("operator()"))));
  }
}

TEST_F(EntryPointTest, DigitsBeforeOtherCharactersAreTheVersion) {
  void* created = CreateImpl3(" 3rd");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(tracer_.Lines().back(), (Line{kLevelInfo, AdapterLine(3)}));
  EXPECT_EQ(static_cast<api3::IFactory*>(created)->GetStatus().code, 0);
  DeleteAssetDiscoveryFactoryImpl(created);
}

// The version is the low 32 bits of the number read: 2^32 + 1 asks for API 1.
TEST_F(EntryPointTest, VersionBeyond32BitsIsItsLow32Bits) {
  void* created = CreateImpl3("4294967297");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(tracer_.Lines().back(), (Line{kLevelInfo, AdapterLine(1)}));
  EXPECT_EQ(static_cast<api1::IFactory*>(created)->GetVersion(), "5.0.0.351");
  DeleteAssetDiscoveryFactoryImpl(created);
}

TEST_F(EntryPointTest, FailedCreationGivesNullWithoutAnAdapter) {
  texts_.rulesArchive = "not a zip archive";
  EXPECT_EQ(CreateImpl3("4"), nullptr);
  EXPECT_THAT(tracer_.TextsAt(kLevelError),
              Contains(::testing::StartsWith("[AssetDiscovery] Unable to set read open memory")));
  EXPECT_THAT(tracer_.TextsAt(kLevelInfo), Not(Contains(::testing::StartsWith("operator()"))));
  EXPECT_THAT(tracer_.TextsAt(kLevelError), Not(Contains(UnsupportedLine("4"))));
}

TEST_F(EntryPointTest, NullHostServicesWithARefusedVersionAreNotExamined) {
  EXPECT_EQ(CreateAssetDiscoveryFactoryImpl3("0", nullptr, nullptr, texts_.protocolStackTable,
                                             texts_.productAttributes, texts_.rulesArchive,
                                             texts_.settings, ProductArea::kPlexa),
            nullptr);
}

TEST_F(EntryPointTest, NullHostServiceThrowsALogicErrorBeforeAnythingIsBuilt) {
  EXPECT_THROW(CreateAssetDiscoveryFactoryImpl3("3", &tracer_, nullptr, texts_.protocolStackTable,
                                                texts_.productAttributes, texts_.rulesArchive,
                                                texts_.settings, ProductArea::kPlexa),
               std::logic_error);
  EXPECT_THAT(tracer_.Lines(), ElementsAre(Line{kLevelInfo, CreatingLine("3")}));

  EXPECT_THROW(CreateAssetDiscoveryFactoryImpl3("8", nullptr, &profiler_, texts_.protocolStackTable,
                                                texts_.productAttributes, texts_.rulesArchive,
                                                texts_.settings, ProductArea::kPlexa),
               std::logic_error);
}

TEST_F(EntryPointTest, OlderEntriesFillInProductAttributesAndArea) {
  struct Case {
    const char* name;
    std::function<void*()> create;
    std::vector<std::string> retransmitLines;
    bool hasProductAttributes;
    bool loadsSecondProductRules;  // area 2; the older entries pass area 1
  };
  const std::vector<Case> cases = {
      {"Impl3", [&] { return CreateImpl3("5", ProductArea::kBrask); }, {}, true, true},
      {"Impl2",
       [&] {
         return CreateAssetDiscoveryFactoryImpl2(
             "5", &tracer_, &profiler_, texts_.protocolStackTable, texts_.productAttributes,
             texts_.rulesArchive, texts_.settings);
       },
       {"CreateAssetDiscoveryFactoryImpl2: retransmit to Impl3"},
       true,
       false},
      {"Impl",
       [&] {
         return CreateAssetDiscoveryFactoryImpl("5", &tracer_, &profiler_,
                                                texts_.protocolStackTable, texts_.rulesArchive,
                                                texts_.settings);
       },
       {"CreateAssetDiscoveryFactoryImpl: retransmit to Impl2",
        "CreateAssetDiscoveryFactoryImpl2: retransmit to Impl3"},
       false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tracer_.Clear();
    void* created = c.create();
    ASSERT_NE(created, nullptr);
    std::vector<std::string> expectedLeading = c.retransmitLines;
    expectedLeading.push_back(CreatingLine("5"));
    const std::vector<std::string> info = tracer_.TextsAt(kLevelInfo);
    ASSERT_GE(info.size(), expectedLeading.size());
    EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + expectedLeading.size()),
              expectedLeading);

    auto* factory = static_cast<api5::IFactory*>(created);
    const auto ids = LocalizationIds(*factory);
    EXPECT_EQ(ids.contains("Product_Attribute_Firmware"), c.hasProductAttributes);

    RecordingCallbackApi<5> host;
    auto scanner = factory->CreateScanner(&host);
    ASSERT_NE(scanner, nullptr);
    const Bytes frame = BraskVendorFrame();
    EXPECT_EQ(scanner->Scan(InLayoutOf<5>(HostPacket(frame))).code, 0);
    if (c.loadsSecondProductRules) {
      EXPECT_EQ(host.Calls(), (std::vector<CallbackCall>{
                                  call::OnHost{90, 0, 0, 0},
                                  call::LocalizedAttribute{3, ids.at("Brask Vendor"), 7}}));
    } else {
      EXPECT_THAT(host.Calls(), IsEmpty());
    }
    scanner.reset();
    DeleteAssetDiscoveryFactoryImpl(created);
  }
}

TEST_F(EntryPointTest, DeletingNullDoesNothing) {
  DeleteAssetDiscoveryFactoryImpl(nullptr);
}

// An API-1 factory that only notes its destruction.
class NotedFactory : public api1::IFactory {
 public:
  explicit NotedFactory(bool& destroyed) : destroyed_(destroyed) {}
  ~NotedFactory() override { destroyed_ = true; }
  std::unique_ptr<api1::IScanner> CreateScanner(api1::IScannerCallback*) override {
    return nullptr;
  }
  std::vector<LocalizationEntry> GetLocalizationTable() override { return {}; }
  std::string GetVersion() override { return {}; }

 private:
  bool& destroyed_;
};

TEST_F(EntryPointTest, FactoryTheLibraryDidNotMakeIsDeletedThroughItsDestructor) {
  bool destroyed = false;
  DeleteAssetDiscoveryFactoryImpl(new NotedFactory(destroyed));
  EXPECT_TRUE(destroyed);
}

TEST_F(EntryPointTest, CreateFactoryAlwaysGivesAnApi1Factory) {
  std::shared_ptr<IFactory> out;
  EXPECT_EQ(CreateFactory("7", &tracer_, &profiler_, texts_.protocolStackTable, texts_.rulesArchive,
                          texts_.settings, out)
                .code,
            0);
  ASSERT_NE(out, nullptr);
  const std::vector<std::string> info = tracer_.TextsAt(kLevelInfo);
  ASSERT_GE(info.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(info.begin(), info.begin() + 4),
            (std::vector<std::string>{
                "\xD0\xA1reating AssetDiscoveryFactory via the mangled API, version 7",
                "CreateAssetDiscoveryFactoryImpl: retransmit to Impl2",
                "CreateAssetDiscoveryFactoryImpl2: retransmit to Impl3", CreatingLine("1")}));
  EXPECT_EQ(info.back(), AdapterLine(1));

  RecordingCallbackApi<1> host;
  auto scanner = out->CreateScanner(&host);
  ASSERT_NE(scanner, nullptr);
  const Bytes banner = BannerFrame();
  EXPECT_EQ(scanner->Scan(InLayoutOf<1>(HostPacket(banner))).code, 0);
  EXPECT_THAT(host.Calls(), Not(IsEmpty()));
}

TEST_F(EntryPointTest, CreateFactoryReportsSuccessEvenWhenCreationFails) {
  bool previousDestroyed = false;
  std::shared_ptr<IFactory> out = std::make_shared<NotedFactory>(previousDestroyed);
  texts_.rulesArchive.clear();
  EXPECT_EQ(CreateFactory("1", &tracer_, &profiler_, texts_.protocolStackTable, texts_.rulesArchive,
                          texts_.settings, out)
                .code,
            0);
  EXPECT_EQ(out, nullptr);
  EXPECT_TRUE(previousDestroyed);
}

}  // namespace
}  // namespace asset_discovery::test

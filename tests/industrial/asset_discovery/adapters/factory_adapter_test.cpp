#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapter_chain.h"
#include "fake_api.h"
#include "support/recording_callback_versions.h"

namespace asset_discovery::test {
namespace {

// Adapter `Version` over a fake factory of the next newer version.
template <typename VersionConstant>
class FactoryAdapterTest : public ::testing::Test {
 protected:
  static constexpr unsigned kVersion = VersionConstant::value;
  using Api = industrial_pdk::AssetDiscoveryApi<kVersion>;

  FakeApiState<kVersion + 1> newer;
  std::unique_ptr<typename Api::Factory> adapter =
      std::make_unique<AdapterOf<kVersion>>(std::make_unique<FakeFactory<kVersion + 1>>(newer));
  RecordingCallbackApi<kVersion> host;
};

TYPED_TEST_SUITE(FactoryAdapterTest, OlderApiVersions, ApiVersionName);

TYPED_TEST(FactoryAdapterTest, CreateScannerWrapsTheCallbackAndTheScanner) {
  auto scanner = this->adapter->CreateScanner(&this->host);
  ASSERT_NE(scanner, nullptr);
  ASSERT_NE(this->newer.callback, nullptr);
  this->newer.callback->OnProtocolStack(12);
  EXPECT_EQ(this->host.Calls(), std::vector<CallbackCall>{call::ProtocolStack{12}});

  this->newer.scanCode = kFailureCode;
  typename TestFixture::Api::Packet packet;
  packet.etherType = 0x88CC;
  EXPECT_EQ(scanner->Scan(packet).code, kFailureCode);
  ASSERT_EQ(this->newer.packets.size(), 1u);
  EXPECT_EQ(this->newer.packets[0].etherType, 0x88CC);

  EXPECT_EQ(this->newer.scannersDestroyed, 0);
  scanner.reset();
  EXPECT_EQ(this->newer.scannersDestroyed, 1);
}

TYPED_TEST(FactoryAdapterTest, NoScannerFromTheNewerFactoryGivesNoScanner) {
  this->newer.makesScanner = false;
  EXPECT_EQ(this->adapter->CreateScanner(&this->host), nullptr);
  EXPECT_NE(this->newer.callback, nullptr);  // offered a proxy, which is released again
}

// The engine at the end of the chain refuses a null callback and traces why; nothing on the
// way wraps it in a proxy that would pass the first report on to null.
TYPED_TEST(FactoryAdapterTest, NullCallbackGoesOnAsNullAndGivesNoScanner) {
  EXPECT_EQ(this->adapter->CreateScanner(nullptr), nullptr);
  EXPECT_EQ(this->newer.callback, nullptr);
  EXPECT_EQ(this->newer.scannersDestroyed, 1);  // the fake makes one, which is not handed out
}

TYPED_TEST(FactoryAdapterTest, QueriesAreAnsweredByTheNewerFactory) {
  EXPECT_EQ(this->adapter->GetVersion(), kFakeVersion);
  EXPECT_EQ(this->adapter->GetLocalizationTable(), FakeLocalizationTable());
  if constexpr (TestFixture::kVersion >= 3) {
    EXPECT_EQ(this->adapter->GetProtocolStackFeatures(), kFakeFeatures);
    EXPECT_EQ(this->adapter->GetStatus().code, kFailureCode);
  }
}

TYPED_TEST(FactoryAdapterTest, DeletingTheAdapterDeletesTheNewerFactoryOnce) {
  EXPECT_EQ(this->newer.factoriesDestroyed, 0);
  this->adapter.reset();
  EXPECT_EQ(this->newer.factoriesDestroyed, 1);
}

// The whole chain from version `Version` down to a fake API-8 factory.
template <typename VersionConstant>
class AdapterChainTest : public ::testing::Test {
 protected:
  static constexpr unsigned kVersion = VersionConstant::value;

  FakeApiState<8> engine;
  std::unique_ptr<typename industrial_pdk::AssetDiscoveryApi<kVersion>::Factory> factory =
      AdapterChain<kVersion>(std::make_unique<FakeApi8Factory>(engine));
  RecordingCallbackApi<kVersion> host;
};

TYPED_TEST_SUITE(AdapterChainTest, OlderApiVersions, ApiVersionName);

TYPED_TEST(AdapterChainTest, AnswersComeFromTheInnermostFactory) {
  EXPECT_EQ(this->factory->GetVersion(), kFakeVersion);
  EXPECT_EQ(this->factory->GetLocalizationTable(), FakeLocalizationTable());
  if constexpr (TestFixture::kVersion >= 3) {
    EXPECT_EQ(this->factory->GetStatus().code, kFailureCode);
  }
}

TYPED_TEST(AdapterChainTest, DeletingTheOutermostAdapterDeletesTheWholeChain) {
  auto scanner = this->factory->CreateScanner(&this->host);
  ASSERT_NE(scanner, nullptr);
  scanner.reset();
  EXPECT_EQ(this->engine.scannersDestroyed, 1);

  this->factory.reset();
  EXPECT_EQ(this->engine.factoriesDestroyed, 1);
}

TYPED_TEST(AdapterChainTest, NoEngineScannerReachesTheHostAsNoScanner) {
  this->engine.makesScanner = false;
  EXPECT_EQ(this->factory->CreateScanner(&this->host), nullptr);
}

}  // namespace
}  // namespace asset_discovery::test

/*
 * Provides fake factories and scanners for the asset discovery API versions, so that adapters can
 * be tested without a real engine. A test owns a FakeApiState, sets in it how the fakes shall
 * answer, and afterwards reads from it what they were given. The factory and the scanners it makes
 * share that state by reference, which is how calls and destructions stay visible after the fakes
 * are gone. Behaviour common to the versions sits in base templates, and later versions add their
 * extra operations on top.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "shared/pdk_context/adapters/api_versions.h"

namespace asset_discovery::test {

// The literal does not fit a signed 32-bit integer, hence the cast; the value is negative,
// -2147483573.
inline constexpr int32_t kFailureCode = static_cast<int32_t>(0x8000004Bu);

// Declared early because FakeApiState holds a pointer to it while the scanners in turn need the
// state.
template <unsigned Version>
class FakeScanner;

// What a fake factory of API `Version` is told and what it saw, including the destructions of
// the fakes. Outlives them.
template <unsigned Version>
struct FakeApiState {
  using Api = industrial_pdk::AssetDiscoveryApi<Version>;

  // When false, CreateScanner still records the callback but returns null.
  bool makesScanner = true;
  int32_t scanCode = 0;
  typename Api::ScannerCallback* callback = nullptr;  // the one CreateScanner was given last
  // Not owning: it dangles once the holder of the scanner has destroyed it.
  FakeScanner<Version>* scanner = nullptr;            // the last one made
  std::vector<typename Api::Packet> packets;          // every packet scanned
  int factoriesDestroyed = 0;
  int scannersDestroyed = 0;
};

template <unsigned Version>
class FakeScannerBase : public industrial_pdk::AssetDiscoveryApi<Version>::Scanner {
 public:
  explicit FakeScannerBase(FakeApiState<Version>& state) : state_(state) {}
  ~FakeScannerBase() override { ++state_.scannersDestroyed; }

  component_framework::Result Scan(
      const typename industrial_pdk::AssetDiscoveryApi<Version>::Packet& packet) override {
    // Stores a copy, and does so even when scanCode is a failure, so a test can check the packet
    // and the error in one call.
    state_.packets.push_back(packet);
    return component_framework::Result(state_.scanCode);
  }

 protected:
  FakeApiState<Version>& state_;
};

template <unsigned Version>
class FakeScanner final : public FakeScannerBase<Version> {
 public:
  using FakeScannerBase<Version>::FakeScannerBase;
};

// This specialization has to come before anything that instantiates FakeScanner<8>, such as the
// CreateScanner of the API-8 factory further down.
template <>
class FakeScanner<8> final : public FakeScannerBase<8> {
 public:
  static constexpr uint64_t kLastRuleId = 0x1234'5678'9ABC;

  using FakeScannerBase<8>::FakeScannerBase;

  // Answers scanCode and writes kLastRuleId only when that is 0.
  component_framework::Result GetLastRuleId(uint64_t* out) override {
    if (state_.scanCode == 0) {
      *out = kLastRuleId;
    }
    return component_framework::Result(state_.scanCode);
  }
};

inline const std::vector<LocalizationEntry>& FakeLocalizationTable() {
  static const std::vector<LocalizationEntry> table = {{1, "Vendor"}, {65, "Firmware, extra"}};
  return table;
}

inline constexpr const char* kFakeVersion = "fake 1.2.3";
inline constexpr const char* kFakeFeatures = "protocol_stack_features:\n- fake\n";

// The operations every version has.
template <unsigned Version>
class FakeFactoryBase : public industrial_pdk::AssetDiscoveryApi<Version>::Factory {
  using Api = industrial_pdk::AssetDiscoveryApi<Version>;

 public:
  explicit FakeFactoryBase(FakeApiState<Version>& state) : state_(state) {}
  ~FakeFactoryBase() override { ++state_.factoriesDestroyed; }

  std::unique_ptr<typename Api::Scanner> CreateScanner(
      typename Api::ScannerCallback* callback) override {
    // Recorded before the makesScanner test, so a test can tell whether a proxy or null was
    // offered even if no scanner results. A null callback is not refused here.
    state_.callback = callback;
    if (!state_.makesScanner) {
      return nullptr;
    }
    auto scanner = std::make_unique<FakeScanner<Version>>(state_);
    // The raw pointer is taken before ownership moves to the caller.
    state_.scanner = scanner.get();
    return scanner;
  }
  std::vector<LocalizationEntry> GetLocalizationTable() override { return FakeLocalizationTable(); }
  std::string GetVersion() override { return kFakeVersion; }

 protected:
  FakeApiState<Version>& state_;
};

// API 3 on.
template <unsigned Version>
class FakeFactoryWithStatus : public FakeFactoryBase<Version> {
 public:
  using FakeFactoryBase<Version>::FakeFactoryBase;

  std::string GetProtocolStackFeatures() override { return kFakeFeatures; }
  component_framework::Result GetStatus() override {
    // A failure on purpose: an adapter that answered with a default success instead of asking this
    // factory would be noticed.
    return component_framework::Result(kFailureCode);
  }
};

class FakeApi8Factory final : public FakeFactoryWithStatus<8> {
 public:
  using FakeFactoryWithStatus<8>::FakeFactoryWithStatus;

  std::vector<std::string> GetProtocolStackKeys() override { return {"fake"}; }
};

// A factory of API `Version` (2 to 8) that hands out FakeScanner<Version>.
template <unsigned Version>
using FakeFactory = std::conditional_t<
    Version <= 2, FakeFactoryBase<Version>,
    std::conditional_t<Version == 8, FakeApi8Factory, FakeFactoryWithStatus<Version>>>;

}  // namespace asset_discovery::test

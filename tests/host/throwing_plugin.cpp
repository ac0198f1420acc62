// A stand-in for the plug-in library, for the host program's tests: its API-8 scanner throws an
// exception type of this library's own for frames whose first byte is 0xEE, an int for 0xEF,
// and reports protocol stack 1 for every other frame. Factory creation throws when the settings
// text says "throw". Like the real library it hides everything but its entry points, so its
// exception types go away when it is unloaded (nothing here may need a unique symbol, as
// std::to_string does, which would keep the library loaded).
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"
#include "shared/pdk_context/asset_discovery_entry_points.h"

namespace {

using asset_discovery::LocalizationEntry;
using asset_discovery::api8::IFactory;
using asset_discovery::api8::IScanner;
using asset_discovery::api8::IScannerCallback;
using asset_discovery::api8::Packet;
using component_framework::Result;

constexpr uint8_t kThrowsItsOwnException = 0xEE;
constexpr uint8_t kThrowsAnInt = 0xEF;
constexpr int32_t kNoRuleHit = static_cast<int32_t>(0x8000004B);

class StandInFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ThrowingScanner final : public IScanner {
 public:
  explicit ThrowingScanner(IScannerCallback* callback) : callback_(callback) {}

  Result Scan(const Packet& packet) override {
    const uint8_t first = packet.frameLength > 0 ? packet.frameData[0] : 0;
    if (first == kThrowsItsOwnException) {
      throw StandInFailure("frame refused");
    }
    if (first == kThrowsAnInt) {
      throw 7;
    }
    callback_->OnProtocolStack(1);
    return Result(0);
  }
  Result GetLastRuleId(uint64_t*) override { return Result(kNoRuleHit); }

 private:
  IScannerCallback* callback_;
};

class ThrowingFactory final : public IFactory {
 public:
  std::unique_ptr<IScanner> CreateScanner(IScannerCallback* callback) override {
    return std::make_unique<ThrowingScanner>(callback);
  }
  std::vector<LocalizationEntry> GetLocalizationTable() override { return {}; }
  std::string GetVersion() override { return "stand-in"; }
  std::string GetProtocolStackFeatures() override { return {}; }
  Result GetStatus() override { return Result(0); }
  std::vector<std::string> GetProtocolStackKeys() override { return {}; }
};

}  // namespace

extern "C" {

void* CreateAssetDiscoveryFactoryImpl3(const char* version, component_framework::ITracer*,
                                       component_framework::IProfiler*, const std::string&,
                                       const std::string&, const std::string&,
                                       const std::string& settings,
                                       industrial_pdk::api8::ProductArea) {
  if (settings.find("throw") != std::string::npos) {
    throw StandInFailure("settings refused");
  }
  return std::string(version) == "8" ? static_cast<IFactory*>(new ThrowingFactory) : nullptr;
}

void DeleteAssetDiscoveryFactoryImpl(void* factory) {
  delete static_cast<IFactory*>(factory);
}

}  // extern "C"

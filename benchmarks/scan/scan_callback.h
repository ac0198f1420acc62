#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery::bench {

// The host callback of the scan benchmarks: does nothing with a report but count it and the
// bytes of its texts, so that no report can be optimised away. One per scanning thread.
class CountingCallback final : public api8::IScannerCallback {
 public:
  void OnHost(uint32_t, uint32_t, uint32_t, uint32_t) override { ++hosts_; }
  void OnExtendedAttribute(uint64_t, uint64_t, uint32_t,
                           const api8::ExtendedAttributeRecord*) override {
    ++attributes_;
  }
  void OnLocalizedAttribute(uint32_t, uint32_t, uint8_t) override { ++attributes_; }
  void OnLocalizedAttributeWithParams(uint32_t, uint32_t,
                                      const std::vector<std::string_view>& params,
                                      uint8_t) override {
    ++attributes_;
    for (const std::string_view param : params) {
      textBytes_ += param.size();
    }
  }
  void OnStringAttribute(uint32_t, std::string_view text, uint8_t) override {
    ++attributes_;
    textBytes_ += text.size();
  }
  void OnProtocolStack(uint32_t) override { ++attributes_; }

  // OnHost calls: one per reported rule hit (two per vendor hit).
  uint64_t Hosts() const { return hosts_; }
  // Every other call.
  uint64_t Attributes() const { return attributes_; }
  uint64_t TextBytes() const { return textBytes_; }

 private:
  uint64_t hosts_ = 0;
  uint64_t attributes_ = 0;
  uint64_t textBytes_ = 0;
};

}  // namespace asset_discovery::bench

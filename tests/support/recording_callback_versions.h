/*
 * Lets a test drive a scanner through the callback interface of API 1 to 7 and get records that
 * compare across versions. Each RecordingCallbackApi overrides the attribute calls with the
 * signatures of its version, while the shared base takes hosts and protocol stacks. Both forward
 * to one RecordingCallback, so the order across the kinds of call is kept in a single place.
 * Calls() then evens out the masks that were filled in only to satisfy the recorder.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "shared/pdk_context/adapters/api_versions.h"
#include "support/recording_callback.h"

namespace asset_discovery::test {

// `calls` with every mask left empty, as a callback of a version without masks records them.
inline std::vector<CallbackCall> WithoutMasks(std::vector<CallbackCall> calls) {
  // The vector is taken by value, so the edits stay in this copy and the caller's records keep
  // their masks.
  for (CallbackCall& recorded : calls) {
    std::visit(
        [](auto& value) {
          // Record kinds without a mask member drop this branch at compile time, so the lambda
          // compiles for each alternative of the variant.
          if constexpr (requires { value.mask; }) {
            value.mask = std::nullopt;
          }
        },
        recorded.value);
  }
  return calls;
}

namespace detail {

// What the recording callbacks of the older versions share: every call goes to an API-8 recorder,
// with mask 0 where the version passes none, and comes back without masks below API 5.
template <unsigned Version>
class OlderRecordingCallback : public industrial_pdk::AssetDiscoveryApi<Version>::ScannerCallback {
 public:
  void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
    recorder_.OnHost(confidence, key, role, router);
  }
  void OnProtocolStack(uint32_t protocolId) override { recorder_.OnProtocolStack(protocolId); }

  std::vector<CallbackCall> Calls() const {
    // Below API 5 a recorded 0 is only the filler passed by the overrides, so it becomes empty.
    // From API 5 on a 0 came from the scanner and stays: the same attribute reads as no mask for
    // version 4 and as mask 0 for version 5.
    if constexpr (Version < 5) {
      return WithoutMasks(recorder_.Calls());
    } else {
      return recorder_.Calls();
    }
  }
  void Clear() { recorder_.Clear(); }

 protected:
  RecordingCallback recorder_;
};

}  // namespace detail

// Records every call of the scanner callback of API `Version` (1 to 7) in order, as the same
// version-neutral records as RecordingCallback; below API 5, which passes no mask, masks stay
// empty. Safe for concurrent use.
template <unsigned Version>
class RecordingCallbackApi;

// The primary template is declared but not defined, so creating an object for a version outside 1
// to 7, such as 8, fails to compile. The base depends on Version here, hence this-> to reach
// recorder_.
template <unsigned Version>
requires(Version == 1 || Version == 2) class RecordingCallbackApi<Version> final
    : public detail::OlderRecordingCallback<Version> {
 public:
  void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
    this->recorder_.OnLocalizedAttribute(key, value, 0);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params) override {
    this->recorder_.OnLocalizedAttributeWithParams(key, value, params, 0);
  }
  void OnStringAttribute(uint32_t key, const std::string_view& text) override {
    this->recorder_.OnStringAttribute(key, text, 0);
  }
};

// The base of a full specialization is not dependent, so recorder_ needs no this-> here.
template <>
class RecordingCallbackApi<3> final : public detail::OlderRecordingCallback<3> {
 public:
  void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                           const api3::ExtendedAttributeRecord* record) override {
    recorder_.OnExtendedAttribute(first, second, kind, record);
  }
  void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
    recorder_.OnLocalizedAttribute(key, value, 0);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params) override {
    recorder_.OnLocalizedAttributeWithParams(key, value, params, 0);
  }
  void OnStringAttribute(uint32_t key, const std::string_view& text) override {
    recorder_.OnStringAttribute(key, text, 0);
  }
};

// Kept apart from version 3 because the record type comes from api4 and OnStringAttribute takes
// its text by value; override rejects a signature that differs.
template <>
class RecordingCallbackApi<4> final : public detail::OlderRecordingCallback<4> {
 public:
  void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                           const api4::ExtendedAttributeRecord* record) override {
    recorder_.OnExtendedAttribute(first, second, kind, record);
  }
  void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
    recorder_.OnLocalizedAttribute(key, value, 0);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params) override {
    recorder_.OnLocalizedAttributeWithParams(key, value, params, 0);
  }
  void OnStringAttribute(uint32_t key, std::string_view text) override {
    recorder_.OnStringAttribute(key, text, 0);
  }
};

// Versions 5 to 7 share one set of signatures, with the api8 record, and hand the scanner's mask
// on unchanged.
template <unsigned Version>
requires(Version >= 5 && Version <= 7) class RecordingCallbackApi<Version> final
    : public detail::OlderRecordingCallback<Version> {
 public:
  void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                           const api8::ExtendedAttributeRecord* record) override {
    this->recorder_.OnExtendedAttribute(first, second, kind, record);
  }
  void OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) override {
    this->recorder_.OnLocalizedAttribute(key, value, mask);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params,
                                      uint8_t mask) override {
    this->recorder_.OnLocalizedAttributeWithParams(key, value, params, mask);
  }
  void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) override {
    this->recorder_.OnStringAttribute(key, text, mask);
  }
};

}  // namespace asset_discovery::test

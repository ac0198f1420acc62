#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "shared/pdk_context/adapters/api_versions.h"
#include "shared/pdk_context/adapters/packet_conversion.h"

// The bridges between the plug-in versions. A host of version N scans through a chain of scanner
// proxies N, N+1, ..., 8 and is called back through a chain of callback proxies 8, ..., N; each
// step converts the frame record to the newer layout on the way in and, on the way out, drops or
// clamps what the older version cannot take.
namespace industrial_pdk {

// Translate<Produced, Source> holds the proxy that presents a Source as a Produced:
// - Translate<std::unique_ptr<apiN::IScanner>, std::unique_ptr<api(N+1)::IScanner>>::ScannerProxy
//   (for N = 8 both sides are API 8);
// - Translate<std::unique_ptr<api(N+1)::IScannerCallback>,
//             apiN::IScannerCallback*>::ScannerCallbackProxy (for N = 8 both sides are API 8).
template <typename Produced, typename Source>
class Translate;

namespace detail {

// Scanner proxies 1 to 7 present API N on top of API N+1.
template <typename Older, typename Newer>
concept ScannerStep = ScannerInterface<Older> && ScannerInterface<Newer> &&
    (kApiVersionOf<Newer> == kApiVersionOf<Older> + 1);

// The callback proxies from version 4 on, which differ only in passing the mask or not.
template <typename Newer, typename Older>
concept ScannerCallbackStepFromApi4 = ScannerCallbackInterface<Newer> &&
                                      ScannerCallbackInterface<Older> &&
                                      (kApiVersionOf<Older> >= 4) &&
                                      (kApiVersionOf<Newer> ==
                                       NewerApiVersion(kApiVersionOf<Older>));

// Values outside the ranges hosts know become 0, in every version.
constexpr uint32_t ClampHostKey(uint32_t key) {
  return key >= 1 && key <= 5 ? key : 0;
}
constexpr uint32_t ClampHostRoleOrRouter(uint32_t value) {
  return value == 1 || value == 2 ? value : 0;
}
constexpr uint32_t ClampExtendedKind(uint32_t kind) {
  return kind >= 1 && kind <= 3 ? kind : 0;
}

// API 2 knows no attribute keys from 40 to 64.
constexpr bool IsUnknownToApi2(uint32_t key) {
  return key >= 40 && key <= 64;
}

template <typename Callback>
void PassOnHost(Callback& callback, uint32_t confidence, uint32_t key, uint32_t role,
                uint32_t router) {
  callback.OnHost(confidence, ClampHostKey(key), ClampHostRoleOrRouter(role),
                  ClampHostRoleOrRouter(router));
}

// The host gets a copy of the record that lives for the call; a null record stays null.
template <typename Callback>
void PassOnExtendedAttribute(Callback& callback, uint64_t first, uint64_t second, uint32_t kind,
                             const asset_discovery::api8::ExtendedAttributeRecord* record) {
  if (record == nullptr) {
    callback.OnExtendedAttribute(first, second, ClampExtendedKind(kind), nullptr);
    return;
  }
  const asset_discovery::api8::ExtendedAttributeRecord copy = *record;
  callback.OnExtendedAttribute(first, second, ClampExtendedKind(kind), &copy);
}

}  // namespace detail

// Scanner proxies of API 1 to 7: each packet goes on in the next newer layout.
template <typename OlderScanner, typename NewerScanner>
requires detail::ScannerStep<OlderScanner, NewerScanner>
class Translate<std::unique_ptr<OlderScanner>, std::unique_ptr<NewerScanner>> {
  static constexpr unsigned kVersion = kApiVersionOf<OlderScanner>;
  using NewerCallback = typename AssetDiscoveryApi<kVersion + 1>::ScannerCallback;

 public:
  class ScannerProxy final : public OlderScanner {
   public:
    // `callbackProxy` is the callback the inner scanner was created with.
    ScannerProxy(std::unique_ptr<NewerScanner> inner, std::unique_ptr<NewerCallback> callbackProxy)
        : inner_(std::move(inner)), callbackProxy_(std::move(callbackProxy)) {}

    component_framework::Result Scan(
        const typename AssetDiscoveryApi<kVersion>::Packet& packet) override {
      return inner_->Scan(TranslatePacket<kVersion>(packet));
    }

   private:
    std::unique_ptr<NewerScanner> inner_;
    std::unique_ptr<NewerCallback> callbackProxy_;  // declared last: destroyed first
  };
};

// The scanner proxy of API 8, in front of the engine's scanner.
template <>
class Translate<std::unique_ptr<asset_discovery::api8::IScanner>,
                std::unique_ptr<asset_discovery::api8::IScanner>> {
 public:
  class ScannerProxy final : public asset_discovery::api8::IScanner {
   public:
    // `callbackProxy` is the callback the inner scanner was created with.
    ScannerProxy(std::unique_ptr<asset_discovery::api8::IScanner> inner,
                 std::unique_ptr<asset_discovery::api8::IScannerCallback> callbackProxy)
        : inner_(std::move(inner)), callbackProxy_(std::move(callbackProxy)) {}

    component_framework::Result Scan(const asset_discovery::api8::Packet& packet) override {
      return inner_->Scan(TranslatePacket<kNewestApiVersion>(packet));
    }
    component_framework::Result GetLastRuleId(uint64_t* out) override {
      return inner_->GetLastRuleId(out);
    }

   private:
    std::unique_ptr<asset_discovery::api8::IScanner> inner_;
    std::unique_ptr<asset_discovery::api8::IScannerCallback> callbackProxy_;  // destroyed first
  };
};

// Presents an API-1 callback as API 2.
template <>
class Translate<std::unique_ptr<asset_discovery::api2::IScannerCallback>,
                asset_discovery::api1::IScannerCallback*> {
 public:
  class ScannerCallbackProxy final : public asset_discovery::api2::IScannerCallback {
   public:
    // `callback` is not owned.
    explicit ScannerCallbackProxy(asset_discovery::api1::IScannerCallback* callback)
        : callback_(callback) {}

    void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
      detail::PassOnHost(*callback_, confidence, key, role, router);
    }
    void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
      callback_->OnLocalizedAttribute(key, value);
    }
    void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                        const std::vector<std::string_view>& params) override {
      callback_->OnLocalizedAttributeWithParams(key, value, params);
    }
    void OnStringAttribute(uint32_t key, const std::string_view& text) override {
      callback_->OnStringAttribute(key, text);
    }
    void OnProtocolStack(uint32_t protocolId) override { callback_->OnProtocolStack(protocolId); }

   private:
    asset_discovery::api1::IScannerCallback* callback_;
  };
};

// Presents an API-2 callback as API 3: extended attributes and attribute keys 40 to 64 do not
// exist for it and are dropped.
template <>
class Translate<std::unique_ptr<asset_discovery::api3::IScannerCallback>,
                asset_discovery::api2::IScannerCallback*> {
 public:
  class ScannerCallbackProxy final : public asset_discovery::api3::IScannerCallback {
   public:
    // `callback` is not owned.
    explicit ScannerCallbackProxy(asset_discovery::api2::IScannerCallback* callback)
        : callback_(callback) {}

    void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
      detail::PassOnHost(*callback_, confidence, key, role, router);
    }
    void OnExtendedAttribute(uint64_t, uint64_t, uint32_t,
                             const asset_discovery::api3::ExtendedAttributeRecord*) override {}
    void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
      if (!detail::IsUnknownToApi2(key)) {
        callback_->OnLocalizedAttribute(key, value);
      }
    }
    void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                        const std::vector<std::string_view>& params) override {
      if (!detail::IsUnknownToApi2(key)) {
        callback_->OnLocalizedAttributeWithParams(key, value, params);
      }
    }
    void OnStringAttribute(uint32_t key, const std::string_view& text) override {
      if (!detail::IsUnknownToApi2(key)) {
        callback_->OnStringAttribute(key, text);
      }
    }
    void OnProtocolStack(uint32_t protocolId) override { callback_->OnProtocolStack(protocolId); }

   private:
    asset_discovery::api2::IScannerCallback* callback_;
  };
};

// Presents an API-3 callback as API 4: API 3 takes the text view by reference, here to the
// proxy's own copy of the view (the characters are not copied).
template <>
class Translate<std::unique_ptr<asset_discovery::api4::IScannerCallback>,
                asset_discovery::api3::IScannerCallback*> {
 public:
  class ScannerCallbackProxy final : public asset_discovery::api4::IScannerCallback {
   public:
    // `callback` is not owned.
    explicit ScannerCallbackProxy(asset_discovery::api3::IScannerCallback* callback)
        : callback_(callback) {}

    void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
      detail::PassOnHost(*callback_, confidence, key, role, router);
    }
    void OnExtendedAttribute(
        uint64_t first, uint64_t second, uint32_t kind,
        const asset_discovery::api4::ExtendedAttributeRecord* record) override {
      detail::PassOnExtendedAttribute(*callback_, first, second, kind, record);
    }
    void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
      callback_->OnLocalizedAttribute(key, value);
    }
    void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                        const std::vector<std::string_view>& params) override {
      callback_->OnLocalizedAttributeWithParams(key, value, params);
    }
    void OnStringAttribute(uint32_t key, std::string_view text) override {
      callback_->OnStringAttribute(key, text);
    }
    void OnProtocolStack(uint32_t protocolId) override { callback_->OnProtocolStack(protocolId); }

   private:
    asset_discovery::api3::IScannerCallback* callback_;
  };
};

// Presents a callback of API 4 to 8 as the next newer version (API 8 as API 8); the mask is
// dropped towards API 4, which has none.
template <typename NewerCallback, typename OlderCallback>
requires detail::ScannerCallbackStepFromApi4<NewerCallback, OlderCallback>
class Translate<std::unique_ptr<NewerCallback>, OlderCallback*> {
  static constexpr bool kOlderTakesMask = kApiVersionOf<OlderCallback> >= 5;

 public:
  class ScannerCallbackProxy final : public NewerCallback {
   public:
    // `callback` is not owned.
    explicit ScannerCallbackProxy(OlderCallback* callback) : callback_(callback) {}

    void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
      detail::PassOnHost(*callback_, confidence, key, role, router);
    }
    void OnExtendedAttribute(
        uint64_t first, uint64_t second, uint32_t kind,
        const asset_discovery::api8::ExtendedAttributeRecord* record) override {
      detail::PassOnExtendedAttribute(*callback_, first, second, kind, record);
    }
    void OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) override {
      if constexpr (kOlderTakesMask) {
        callback_->OnLocalizedAttribute(key, value, mask);
      } else {
        callback_->OnLocalizedAttribute(key, value);
      }
    }
    void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                        const std::vector<std::string_view>& params,
                                        uint8_t mask) override {
      if constexpr (kOlderTakesMask) {
        callback_->OnLocalizedAttributeWithParams(key, value, params, mask);
      } else {
        callback_->OnLocalizedAttributeWithParams(key, value, params);
      }
    }
    void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) override {
      if constexpr (kOlderTakesMask) {
        callback_->OnStringAttribute(key, text, mask);
      } else {
        callback_->OnStringAttribute(key, text);
      }
    }
    void OnProtocolStack(uint32_t protocolId) override { callback_->OnProtocolStack(protocolId); }

   private:
    OlderCallback* callback_;
  };
};

}  // namespace industrial_pdk

#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "host/report_printer.h"
#include "shared/pdk_context/adapters/api_versions.h"

// The scanner callback of every API version, each passing its calls on to one ReportPrinter.
// The versions differ in the operations they have and in their parameter types, so each shape
// gets its own overrides.
namespace asset_discovery::host {

// Every version: OnHost and OnProtocolStack.
template <typename Interface>
class CallbackBase : public Interface {
 public:
  explicit CallbackBase(ReportPrinter& printer) : printer_(printer) {}

  void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
    printer_.Host(confidence, key, role, router);
  }
  void OnProtocolStack(uint32_t protocolId) override { printer_.ProtocolStack(protocolId); }

 protected:
  ReportPrinter& printer_;
};

// From API 3: OnExtendedAttribute.
template <typename Interface>
class ExtendedCallbackBase : public CallbackBase<Interface> {
 public:
  using CallbackBase<Interface>::CallbackBase;

  void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                           const api8::ExtendedAttributeRecord* record) override {
    this->printer_.ExtendedAttribute(first, second, kind, record);
  }
};

// API 1 to 3: no mask, the text by reference.
template <typename Base>
class TextByReferenceCallback final : public Base {
 public:
  using Base::Base;

  void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
    this->printer_.LocalizedAttribute(key, value, std::nullopt);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params) override {
    this->printer_.LocalizedAttributeWithParams(key, value, params, std::nullopt);
  }
  void OnStringAttribute(uint32_t key, const std::string_view& text) override {
    this->printer_.StringAttribute(key, text, std::nullopt);
  }
};

// API 4: no mask, the text by value.
template <typename Base>
class TextByValueCallback final : public Base {
 public:
  using Base::Base;

  void OnLocalizedAttribute(uint32_t key, uint32_t value) override {
    this->printer_.LocalizedAttribute(key, value, std::nullopt);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params) override {
    this->printer_.LocalizedAttributeWithParams(key, value, params, std::nullopt);
  }
  void OnStringAttribute(uint32_t key, std::string_view text) override {
    this->printer_.StringAttribute(key, text, std::nullopt);
  }
};

// From API 5: every attribute with its mask.
template <typename Base>
class MaskedCallback final : public Base {
 public:
  using Base::Base;

  void OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) override {
    this->printer_.LocalizedAttribute(key, value, mask);
  }
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params,
                                      uint8_t mask) override {
    this->printer_.LocalizedAttributeWithParams(key, value, params, mask);
  }
  void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) override {
    this->printer_.StringAttribute(key, text, mask);
  }
};

template <unsigned Version>
using CallbackInterface = typename industrial_pdk::AssetDiscoveryApi<Version>::ScannerCallback;

// The host callback of API version `Version`.
template <unsigned Version>
using VersionCallback = std::conditional_t<
    (Version >= 5), MaskedCallback<ExtendedCallbackBase<CallbackInterface<Version>>>,
    std::conditional_t<
        (Version == 4), TextByValueCallback<ExtendedCallbackBase<CallbackInterface<Version>>>,
        std::conditional_t<
            (Version == 3),
            TextByReferenceCallback<ExtendedCallbackBase<CallbackInterface<Version>>>,
            TextByReferenceCallback<CallbackBase<CallbackInterface<Version>>>>>>;

}  // namespace asset_discovery::host

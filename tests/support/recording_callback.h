#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery::test {

// One scanner callback call as a value, the same for every API version: a field an older version
// does not pass (the mask before API 5) is left empty.
namespace call {

struct OnHost {
  uint32_t confidence = 0;
  uint32_t key = 0;
  uint32_t role = 0;
  uint32_t router = 0;
  bool operator==(const OnHost&) const = default;
};

struct ExtendedAttribute {
  uint64_t first = 0;
  uint64_t second = 0;
  uint32_t kind = 0;
  std::array<uint8_t, 16> bytes{};
  uint16_t value = 0;
  bool hasRecord = true;  // false: the record pointer was null (bytes and value then zero)
  bool operator==(const ExtendedAttribute&) const = default;
};

struct LocalizedAttribute {
  uint32_t key = 0;
  uint32_t value = 0;
  std::optional<uint8_t> mask = std::nullopt;
  bool operator==(const LocalizedAttribute&) const = default;
};

struct LocalizedAttributeWithParams {
  uint32_t key = 0;
  uint32_t value = 0;
  std::vector<std::string> params;
  std::optional<uint8_t> mask = std::nullopt;
  // Whether each view began where the one before it ended, as pieces of one buffer do.
  bool backToBack = true;
  bool operator==(const LocalizedAttributeWithParams&) const = default;
};

struct StringAttribute {
  uint32_t key = 0;
  std::string text;
  std::optional<uint8_t> mask = std::nullopt;
  bool operator==(const StringAttribute&) const = default;
};

struct ProtocolStack {
  uint32_t id = 0;
  bool operator==(const ProtocolStack&) const = default;
};

std::ostream& operator<<(std::ostream& out, const OnHost& value);
std::ostream& operator<<(std::ostream& out, const ExtendedAttribute& value);
std::ostream& operator<<(std::ostream& out, const LocalizedAttribute& value);
std::ostream& operator<<(std::ostream& out, const LocalizedAttributeWithParams& value);
std::ostream& operator<<(std::ostream& out, const StringAttribute& value);
std::ostream& operator<<(std::ostream& out, const ProtocolStack& value);

}  // namespace call

// Any one call; built implicitly from each of the records above, so expectations read
// std::vector<CallbackCall>{call::OnHost{90, 1, 2, 0}, call::StringAttribute{33, "x", 7}}.
struct CallbackCall {
  using Value =
      std::variant<call::OnHost, call::ExtendedAttribute, call::LocalizedAttribute,
                   call::LocalizedAttributeWithParams, call::StringAttribute, call::ProtocolStack>;

  template <typename Call>
  requires std::is_constructible_v<Value, Call&&> CallbackCall(Call&& value)
      : value(std::forward<Call>(value)) {}  // NOLINT: implicit on purpose

  Value value;
  bool operator==(const CallbackCall&) const = default;
};

// "OnHost(confidence 90, key 1, role 2, router 0)" and the like; texts quoted and escaped.
std::ostream& operator<<(std::ostream& out, const CallbackCall& value);
void PrintTo(const CallbackCall& value, std::ostream* out);

// Records every call of the API-8 scanner callback in order. Safe for concurrent use.
class RecordingCallback : public asset_discovery::api8::IScannerCallback {
 public:
  void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override;
  void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                           const asset_discovery::api8::ExtendedAttributeRecord* record) override;
  void OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) override;
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params,
                                      uint8_t mask) override;
  void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) override;
  void OnProtocolStack(uint32_t protocolId) override;

  std::vector<CallbackCall> Calls() const;
  void Clear();

 private:
  void Record(CallbackCall call);

  mutable std::mutex mutex_;
  std::vector<CallbackCall> calls_;
};

}  // namespace asset_discovery::test

/*
 * Replays one fixed list of callback calls into the callback proxies and compares what a recording
 * host receives with a computed expectation. Script() pairs each call with its delivered form,
 * SendScript() sends the list in the sender's API version, and Expected() drops or trims the lines
 * that the host's version or the API-2 step does not let through. The typed tests run this over a
 * single adapter step and over the whole chain from a fake API-8 engine; a plain test drives the
 * API-8 proxy by itself. A last test checks that string text travels as a view and not as a copy.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "adapter_chain.h"
#include "fake_api.h"
#include "shared/pdk_context/adapters/api2/asset_discovery_adapter_proxies.h"
#include "support/recording_callback.h"
#include "support/recording_callback_versions.h"

namespace asset_discovery::test {
namespace {

using industrial_pdk::AssetDiscoveryApi;

// Makes the call `recorded` describes on a callback of API `Version`, as far as that version has
// the operation and its arguments. Parameters are views into one buffer, as the engine sends them.
template <unsigned Version>
void Send(typename AssetDiscoveryApi<Version>::ScannerCallback& callback,
          const CallbackCall& recorded) {
  // The last branch has no type test, so it takes whatever the conditions above it leave over,
  // here the protocol stack call.
  std::visit(
      [&callback](const auto& c) {
        using Call = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<Call, call::OnHost>) {
          callback.OnHost(c.confidence, c.key, c.role, c.router);
        } else if constexpr (std::is_same_v<Call, call::ExtendedAttribute>) {
          // Below API 3 the call is skipped without a trace. Expected() mirrors this through its
          // extendedSent argument.
          if constexpr (Version >= 3) {
            // The record lives only for the duration of the call, so a receiver that wants to keep
            // it has to copy it.
            api8::ExtendedAttributeRecord record{};
            std::copy(c.bytes.begin(), c.bytes.end(), std::begin(record.bytes));
            record.value = c.value;
            callback.OnExtendedAttribute(c.first, c.second, c.kind,
                                         c.hasRecord ? &record : nullptr);
          }
        } else if constexpr (std::is_same_v<Call, call::LocalizedAttribute>) {
          if constexpr (Version >= 5) {
            // A call recorded without a mask is sent with mask 0, because from API 5 on the
            // argument is mandatory.
            callback.OnLocalizedAttribute(c.key, c.value, c.mask.value_or(0));
          } else {
            callback.OnLocalizedAttribute(c.key, c.value);
          }
        } else if constexpr (std::is_same_v<Call, call::LocalizedAttributeWithParams>) {
          // The buffer must be complete before any view is taken: a later append could reallocate
          // it and leave earlier views dangling. For {"10", "0.1"} it holds "100.1", and the views
          // cover offset 0 with length 2 and offset 2 with length 3.
          std::string joined;
          for (const std::string& param : c.params) {
            joined += param;
          }
          std::vector<std::string_view> params;
          size_t at = 0;
          for (const std::string& param : c.params) {
            params.emplace_back(joined.data() + at, param.size());
            at += param.size();
          }
          if constexpr (Version >= 5) {
            callback.OnLocalizedAttributeWithParams(c.key, c.value, params, c.mask.value_or(0));
          } else {
            callback.OnLocalizedAttributeWithParams(c.key, c.value, params);
          }
        } else if constexpr (std::is_same_v<Call, call::StringAttribute>) {
          const std::string_view text = c.text;
          if constexpr (Version >= 5) {
            callback.OnStringAttribute(c.key, text, c.mask.value_or(0));
          } else {
            callback.OnStringAttribute(c.key, text);
          }
        } else {
          callback.OnProtocolStack(c.id);
        }
      },
      recorded.value);
}

// One call from the engine's side and what a host of API 3 or later receives for it.
struct ScriptLine {
  CallbackCall sent;
  // Keeps its mask even though hosts below API 5 get none; Expected() strips masks at the end.
  CallbackCall delivered;
  // Makes Expected() leave the line out when the API-2 step is on the way. Newer hosts still
  // receive `delivered`.
  bool keyUnknownToApi2 = false;
};

ScriptLine Unchanged(CallbackCall sent) {
  return {sent, sent};
}
ScriptLine UnknownToApi2(CallbackCall sent) {
  return {sent, sent, true};
}

// The bytes run 0xA0, 0xA1 and so on, so a shifted or shortened copy of the record shows up in the
// comparison. Without a record, bytes and value keep their defaults and Send() passes a null
// pointer.
call::ExtendedAttribute Extended(uint64_t first, uint64_t second, uint32_t kind,
                                 bool hasRecord = true) {
  call::ExtendedAttribute extended{first, second, kind};
  if (hasRecord) {
    for (size_t i = 0; i < extended.bytes.size(); ++i) {
      extended.bytes[i] = static_cast<uint8_t>(0xA0 + i);
    }
    extended.value = 0xBEEF;
  }
  extended.hasRecord = hasRecord;
  return extended;
}

const std::vector<ScriptLine>& Script() {
  // The values sit on both sides of each limit. In OnHost, 5, 2 and 2 pass in the last three
  // fields while 6, 3 and 3 arrive as 0, and the confidence is left alone even at 0xFFFFFFFF. The
  // extended kind passes at 3 and becomes 0 at 4. Keys 40 and 64 are dropped for API 2 while 39
  // and 65 pass; 40 as a value or as a protocol stack id is not filtered.
  static const std::vector<ScriptLine> script = {
      {call::OnHost{90, 6, 3, 0}, call::OnHost{90, 0, 0, 0}},
      {call::OnHost{10, 0, 0, 3}, call::OnHost{10, 0, 0, 0}},
      {call::OnHost{10, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, call::OnHost{10, 0, 0, 0}},
      Unchanged(call::OnHost{0xFFFFFFFF, 5, 2, 1}),
      Unchanged(call::OnHost{100, 1, 1, 2}),
      {Extended(1, 2, 4), Extended(1, 2, 0)},
      Unchanged(Extended(0xFFFFFFFFFFFFFFFF, 4, 3)),
      Unchanged(Extended(5, 6, 1, false)),
      Unchanged(call::LocalizedAttribute{39, 40, 3}),
      UnknownToApi2(call::LocalizedAttribute{40, 1, 3}),
      UnknownToApi2(call::LocalizedAttribute{64, 1, 3}),
      Unchanged(call::LocalizedAttribute{65, 1, 3}),
      Unchanged(call::LocalizedAttribute{1, 40, 3}),
      UnknownToApi2(call::LocalizedAttributeWithParams{40, 2, {"10", "0.1"}, 5}),
      Unchanged(call::LocalizedAttributeWithParams{39, 2, {"10", "0.1"}, 5}),
      UnknownToApi2(call::StringAttribute{64, "hidden", 7}),
      Unchanged(call::StringAttribute{65, "shown", 8}),
      Unchanged(call::ProtocolStack{40}),
  };
  return script;
}

// What a host of `hostVersion` records for the script. `api2Filter`: the API-2 step lies on the
// way; `extendedSent`: the sender's version has extended attributes.
std::vector<CallbackCall> Expected(unsigned hostVersion, bool api2Filter, bool extendedSent) {
  std::vector<CallbackCall> calls;
  for (const ScriptLine& line : Script()) {
    const bool extended = std::holds_alternative<call::ExtendedAttribute>(line.sent.value);
    // Of the 18 lines, an API-2 host behind the whole chain gets 11: three extended attributes and
    // four lines with unknown keys fall away.
    if ((extended && (!extendedSent || hostVersion < 3)) || (api2Filter && line.keyUnknownToApi2)) {
      continue;
    }
    calls.push_back(line.delivered);
  }
  return hostVersion < 5 ? WithoutMasks(std::move(calls)) : calls;
}

template <unsigned Version>
void SendScript(typename AssetDiscoveryApi<Version>::ScannerCallback& callback) {
  for (const ScriptLine& line : Script()) {
    Send<Version>(callback, line.sent);
  }
}

template <typename VersionConstant>
class CallbackProxyTest : public ::testing::Test {
 protected:
  static constexpr unsigned kVersion = VersionConstant::value;
  // Belongs to the fixture, so it outlives the adapters and scanners that the test bodies create
  // and that hold pointers to it.
  RecordingCallbackApi<kVersion> host;
};

TYPED_TEST_SUITE(CallbackProxyTest, OlderApiVersions, ApiVersionName);

// Every step clamps and filters on its own: a step that forgot would pass unseen in a chain.
TYPED_TEST(CallbackProxyTest, OneStepPassesOnWhatTheOlderVersionTakes) {
  constexpr unsigned kVersion = TestFixture::kVersion;
  // Declared ahead of the adapter so that it is destroyed after it; the fakes count their
  // destruction in this state.
  FakeApiState<kVersion + 1> newer;
  AdapterOf<kVersion> adapter(std::make_unique<FakeFactory<kVersion + 1>>(newer));
  // Held until the end of the test because newer.callback is a raw pointer to a proxy made for
  // this scanner, not to the host itself.
  const auto scanner = adapter.CreateScanner(&this->host);
  ASSERT_NE(newer.callback, nullptr);

  SendScript<kVersion + 1>(*newer.callback);
  // Only the step down to API 2 filters keys. For kVersion 4 the sender is API 5, so masks are
  // sent and the expectation has them removed.
  EXPECT_EQ(this->host.Calls(), Expected(kVersion, kVersion == 2, kVersion + 1 >= 3));
}

TYPED_TEST(CallbackProxyTest, EngineCallsReachTheHostThroughTheWholeChain) {
  constexpr unsigned kVersion = TestFixture::kVersion;
  FakeApiState<8> engine;
  const auto factory = AdapterChain<kVersion>(std::make_unique<FakeApi8Factory>(engine));
  const auto scanner = factory->CreateScanner(&this->host);
  ASSERT_NE(engine.callback, nullptr);

  SendScript<8>(*engine.callback);
  // The engine speaks API 8, so extended attributes are sent in every run, and it depends on the
  // host's version alone whether they arrive.
  EXPECT_EQ(this->host.Calls(), Expected(kVersion, kVersion <= 2, true));
}

TEST(Api8CallbackProxyTest, ClampsEnumerationsAndPassesEverythingElseOn) {
  RecordingCallback host;
  // Both sides of this proxy are API 8, so no argument is lost on the way and all 18 lines are
  // expected, with their masks.
  industrial_pdk::Translate<std::unique_ptr<api8::IScannerCallback>,
                            api8::IScannerCallback*>::ScannerCallbackProxy proxy(&host);

  SendScript<8>(proxy);
  EXPECT_EQ(host.Calls(), Expected(8, false, true));
}

// Takes API 3's text view by reference and keeps where it points.
class Api3TextSpy final : public api3::IScannerCallback {
 public:
  void OnHost(uint32_t, uint32_t, uint32_t, uint32_t) override {}
  void OnExtendedAttribute(uint64_t, uint64_t, uint32_t,
                           const api3::ExtendedAttributeRecord*) override {}
  void OnLocalizedAttribute(uint32_t, uint32_t) override {}
  void OnLocalizedAttributeWithParams(uint32_t, uint32_t,
                                      const std::vector<std::string_view>&) override {}
  void OnStringAttribute(uint32_t key, const std::string_view& text) override {
    keys.push_back(key);
    // Stores the view and not the characters, so the sender's buffer must still exist when the
    // test looks at it.
    views.push_back(text);
  }
  void OnProtocolStack(uint32_t) override {}

  std::vector<uint32_t> keys;
  std::vector<std::string_view> views;
};

TEST(Api3CallbackTest, TextViewReachesTheHostPointingAtTheSentCharacters) {
  FakeApiState<8> engine;
  const auto factory = AdapterChain<3>(std::make_unique<FakeApi8Factory>(engine));
  Api3TextSpy host;
  const auto scanner = factory->CreateScanner(&host);
  ASSERT_NE(engine.callback, nullptr);

  const std::string payload = "sysName: PLC-17\r\n";
  // Selects "PLC-17" from the middle of the payload. The view has no terminator behind it, so its
  // length has to travel with the pointer.
  const std::string_view sent = std::string_view(payload).substr(9, 6);
  engine.callback->OnStringAttribute(33, sent, 7);

  ASSERT_EQ(host.views.size(), 1u);
  EXPECT_EQ(host.keys[0], 33u);
  // Compares addresses, since a copy with equal characters would pass a text comparison.
  EXPECT_EQ(host.views[0].data(), sent.data());
  EXPECT_EQ(host.views[0].size(), sent.size());
}

}  // namespace
}  // namespace asset_discovery::test

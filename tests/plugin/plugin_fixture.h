#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "shared/pdk_context/adapters/api_versions.h"
#include "support/counting_profiler.h"
#include "support/frame_builder.h"
#include "support/packet_layouts.h"
#include "support/recording_callback_versions.h"
#include "support/recording_tracer.h"
#include "support/test_data.h"
#include "support/zip_builder.h"

// What the plug-in tests feed the library and what a host should get back, version by version.
namespace asset_discovery::test {

inline constexpr uint32_t kLevelError = 300;
inline constexpr uint32_t kLevelInfo = 700;
inline constexpr uint32_t kLevelDebug = 800;

// Beside the data rules: an attribute whose key (AssetKey_DomainAndUserName, id 43) API-2 hosts do
// not know, and a vendor meant for the second product only.
inline constexpr const char* kExtraRules = R"(asset_rule:
  id: 1101
  confidence: 50
  message: Login banner
  protocols: [tcp]
  host:
    key: src_ip
  prefilter:
    pattern: 'User='
  asset:
    type: software
    key: AssetKey_DomainAndUserName
    pattern: 'User=(\w+)'

vendor_rule:
  id: 4101
  confidence: 90
  message: Vendor of the second product
  area: [brask]
  host:
    vendor: Brask Vendor
  vendor_mac_list:
    - 00:1A:2D
)";

// Every rule file of tests/data/rules and the extra rules under rules/, the features at the root.
inline std::string RulesArchive() {
  std::vector<ZipEntry> entries;
  for (const char* name :
       {"asset_rules.yaml", "protocol_rules.yaml", "fingerprint_rules.yaml", "vendor_rules.yaml"}) {
    entries.push_back({std::string("rules/") + name, ReadDataFile(std::string("rules/") + name)});
  }
  entries.push_back({"rules/extra_rules.yaml", kExtraRules});
  entries.push_back(
      {"protocol_stack_features_v3.yaml", ReadDataFile("rules/protocol_stack_features_v3.yaml")});
  return BuildZip(entries);
}

// The four texts of factory creation.
struct FactoryTexts {
  std::string protocolStackTable = ReadDataFile("rules/protocol_stack_table.yaml");
  std::string productAttributes = ReadDataFile("rules/product_attributes.yaml");
  std::string rulesArchive = RulesArchive();
  std::string settings;
};

// An HTTP response from a MAC address of vendor rule 4001, with the banner of asset rule 1002.
inline Bytes BannerFrame() {
  return Ethernet()
      .Source("00:1a:2b:00:00:01")
      .Tcp()
      .Psh()
      .Ack()
      .Ports(80, 49152)
      .Payload("HTTP/1.1 200 OK\r\nServer: Apache\r\n\r\n")
      .Build();
}

// A login line for rule 1101, from a MAC address no vendor rule knows.
inline Bytes LoginFrame() {
  return Ethernet().Tcp().Psh().Ack().Payload("login User=bob\r\n").Build();
}

// A frame from the vendor of rule 4101, which only the second product loads.
inline Bytes BraskVendorFrame() {
  return Ethernet().Source("00:1a:2d:00:00:07").Tcp().Ack().Build();
}

// The localization ids of a factory by key text.
template <typename Factory>
std::map<std::string, uint32_t> LocalizationIds(Factory& factory) {
  std::map<std::string, uint32_t> ids;
  for (const auto& entry : factory.GetLocalizationTable()) {
    ids.emplace(entry.key, entry.id);
  }
  return ids;
}

// What an API-8 host receives for BannerFrame and then LoginFrame.
inline std::vector<CallbackCall> Api8CallsForBannerAndLogin(
    const std::map<std::string, uint32_t>& ids) {
  return {
      // vendor rule 4001: the header alone
      call::OnHost{100, 0, 0, 0},
      call::LocalizedAttribute{1, ids.at("HostType_Plc"), 7},
      call::LocalizedAttribute{3, ids.at("Acme Automation"), 7},
      // asset rule 1002
      call::OnHost{60, 3, 2, 0},
      call::LocalizedAttribute{1, ids.at("HostType_Server"), 7},
      call::StringAttribute{8, "Apache", 7},
      // asset rule 1101
      call::OnHost{50, 3, 0, 0},
      call::StringAttribute{43, "bob", 7},
  };
}

// `api8Calls` as a host of API `version` receives them: without masks below API 5, and without
// the attributes of keys 40 to 64 below API 3.
inline std::vector<CallbackCall> AsReceivedBy(unsigned version,
                                              std::vector<CallbackCall> api8Calls) {
  if (version < 5) {
    api8Calls = WithoutMasks(std::move(api8Calls));
  }
  if (version < 3) {
    std::erase_if(api8Calls, [](const CallbackCall& recorded) {
      const auto* text = std::get_if<call::StringAttribute>(&recorded.value);
      return text != nullptr && text->key >= 40 && text->key <= 64;
    });
  }
  return api8Calls;
}

// The host callback of API `Version`.
template <unsigned Version>
struct HostCallbackOf {
  using Type = RecordingCallbackApi<Version>;
};
template <>
struct HostCallbackOf<8> {
  using Type = RecordingCallback;
};
template <unsigned Version>
using HostCallback = typename HostCallbackOf<Version>::Type;

// "operator(): creating API adapter 8 -> 8 -> 7 ... -> version".
inline std::string AdapterLine(unsigned version) {
  std::string line = "operator(): creating API adapter 8";
  for (unsigned step = 8; step >= version; --step) {
    line += " -> " + std::to_string(step);
  }
  return line;
}

inline std::string UnsupportedLine(const std::string& version) {
  return "CreateAssetDiscoveryFactoryImpl3: API version " + version + " is not supported";
}

inline std::string CreatingLine(const std::string& version) {
  return "CreateAssetDiscoveryFactoryImpl3: creating with API version " + version;
}

template <unsigned... Versions>
using ApiVersionList = ::testing::Types<std::integral_constant<unsigned, Versions>...>;

using AllApiVersions = ApiVersionList<1, 2, 3, 4, 5, 6, 7, 8>;

// Names the cases of a test typed over std::integral_constant<unsigned, Version>.
struct ApiVersionName {
  template <typename T>
  static std::string GetName(int) {
    return "Api" + std::to_string(T::value);
  }
};

}  // namespace asset_discovery::test

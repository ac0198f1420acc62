#pragma once

// What every fuzz target passes for the host: services that accept everything and keep nothing,
// small valid tables, and factory creation with them. Every text the engine hands over is read
// byte by byte, so that ASan sees a view that reaches outside its buffer.
#include <cf/core/profiler.h>
#include <cf/core/tracer.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery::fuzz {

// Reads every byte of [data, data + size).
void Touch(const char* data, std::size_t size);
inline void Touch(std::string_view text) {
  Touch(text.data(), text.size());
}

// Every level on; each line is read and dropped.
class NullTracer : public component_framework::ITracer {
 public:
  component_framework::Result IsEnabled(uint32_t level) override;
  component_framework::Result Write(uint32_t level, const char* text, size_t length) override;
};

// Hands out counters that drop what is added.
class NullProfiler : public component_framework::IProfiler {
 public:
  component_framework::Result CreateCounter(
      const std::string& name,
      std::shared_ptr<component_framework::ProfilerCounter>& counter) override;
};

// A host callback that reads every byte of every text and record it is handed.
class TouchingCallback : public api8::IScannerCallback {
 public:
  void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override;
  void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                           const api8::ExtendedAttributeRecord* record) override;
  void OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) override;
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params,
                                      uint8_t mask) override;
  void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) override;
  void OnProtocolStack(uint32_t protocolId) override;
};

// A protocol stack table and a product attributes list that read without error.
inline constexpr std::string_view kProtocolStackTable =
    "industrial:\n  modbus: 502\n  s7comm: 102\n  profinet: 34962\nit:\n  http: 80\n  snmp: 161\n";
inline constexpr std::string_view kProductAttributes =
    "attributes:\n  - HostType_Plc\n  - SNMP agent\n  - Product_Attribute_Firmware\n";
// Settings that switch every optional path of creation and scanning on.
inline constexpr std::string_view kAllSwitchesOn =
    "enableProfiling: true\nverboseOutput: true\nenableCompileProfiling: true\n";

// A rules archive holding `ruleFile` as rules/fuzz.yaml and a features entry.
std::string RulesArchiveOf(const std::string& ruleFile);

// A small archive that compiles without Hyperscan: one port-only protocol rule (its description
// a key of kProtocolStackTable) and one vendor rule. Built once.
const std::string& SmallRulesArchive();

// The four texts a host passes to factory creation, the valid ones by default.
struct FactoryTexts {
  std::string protocolStackTable{kProtocolStackTable};
  std::string productAttributes{kProductAttributes};
  std::string rulesArchive;
  std::string settings{kAllSwitchesOn};
};

// AssetDiscoveryFactory::Create for API 8 in the area that accepts every rule, with the null
// host services (which must outlive the factory).
std::unique_ptr<AssetDiscoveryFactory> CreateFactory(const FactoryTexts& texts);
NullTracer& SharedTracer();
NullProfiler& SharedProfiler();

}  // namespace asset_discovery::fuzz

#include "fuzz_host.h"

#include "support/zip_builder.h"

namespace asset_discovery::fuzz {
namespace {

class NullCounter : public component_framework::ProfilerCounter {
 public:
  void Add(uint64_t) override {}
};

constexpr const char* kSmallRuleFile = R"(protocol_rule:
  id: 1
  confidence: 90
  message: Modbus/TCP
  protocols: [tcp]
  ports:
    dst: [[502]]
  host: {key: dst_ip, role: server}
  asset: {type: software, key: ProtocolStack_Key, description: modbus}
vendor_rule:
  id: 2
  confidence: 100
  message: Acme interfaces
  host: {vendor: Acme Automation, type: HostType_Plc}
  vendor_mac_list: ['00:1A:2B']
)";

}  // namespace

void Touch(const char* data, std::size_t size) {
  unsigned sum = 0;
  for (std::size_t i = 0; i < size; ++i) {
    sum += static_cast<unsigned char>(data[i]);
  }
  // Keeps the loads: the sum must look used.
  asm volatile("" : : "r"(sum));
}

component_framework::Result NullTracer::IsEnabled(uint32_t) {
  return component_framework::Result(0);
}

component_framework::Result NullTracer::Write(uint32_t, const char* text, size_t length) {
  Touch(text, length);
  return component_framework::Result(0);
}

component_framework::Result NullProfiler::CreateCounter(
    const std::string& name, std::shared_ptr<component_framework::ProfilerCounter>& counter) {
  Touch(name);
  counter = std::make_shared<NullCounter>();
  return component_framework::Result(0);
}

void TouchingCallback::OnHost(uint32_t, uint32_t, uint32_t, uint32_t) {}

void TouchingCallback::OnExtendedAttribute(uint64_t, uint64_t, uint32_t,
                                           const api8::ExtendedAttributeRecord* record) {
  if (record != nullptr) {
    Touch(reinterpret_cast<const char*>(record), sizeof(*record));
  }
}

void TouchingCallback::OnLocalizedAttribute(uint32_t, uint32_t, uint8_t) {}

void TouchingCallback::OnLocalizedAttributeWithParams(uint32_t, uint32_t,
                                                      const std::vector<std::string_view>& params,
                                                      uint8_t) {
  for (const std::string_view param : params) {
    Touch(param);
  }
}

void TouchingCallback::OnStringAttribute(uint32_t, std::string_view text, uint8_t) {
  Touch(text);
}

void TouchingCallback::OnProtocolStack(uint32_t) {}

std::string RulesArchiveOf(const std::string& ruleFile) {
  return test::BuildZip({{"rules/fuzz.yaml", ruleFile, test::ZipMethod::kStored},
                         {"protocol_stack_features_v3.yaml", "features: {}\n"}});
}

const std::string& SmallRulesArchive() {
  static const std::string archive = RulesArchiveOf(kSmallRuleFile);
  return archive;
}

NullTracer& SharedTracer() {
  static NullTracer tracer;
  return tracer;
}

NullProfiler& SharedProfiler() {
  static NullProfiler profiler;
  return profiler;
}

std::unique_ptr<AssetDiscoveryFactory> CreateFactory(const FactoryTexts& texts) {
  return AssetDiscoveryFactory::Create(&SharedTracer(), &SharedProfiler(), texts.protocolStackTable,
                                       texts.productAttributes, texts.rulesArchive, texts.settings,
                                       8, ProductArea::kAny);
}

}  // namespace asset_discovery::fuzz

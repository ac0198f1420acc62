#pragma once

#include <gtest/gtest.h>
#include <gsl/pointers>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "support/counting_profiler.h"
#include "support/recording_tracer.h"
#include "support/test_data.h"
#include "support/zip_builder.h"

namespace asset_discovery::test {

// Every rule file of tests/data/rules under rules/, then the features entry at the root.
inline std::vector<ZipEntry> DataArchiveEntries() {
  std::vector<ZipEntry> entries;
  for (const char* name :
       {"asset_rules.yaml", "protocol_rules.yaml", "fingerprint_rules.yaml", "vendor_rules.yaml"}) {
    entries.push_back({std::string("rules/") + name, ReadDataFile(std::string("rules/") + name)});
  }
  entries.push_back(
      {"protocol_stack_features_v3.yaml", ReadDataFile("rules/protocol_stack_features_v3.yaml")});
  return entries;
}

// The four texts and two numbers a host passes to factory creation.
struct FactoryInputs {
  std::string protocolStackTable = ReadDataFile("rules/protocol_stack_table.yaml");
  std::string productAttributes = ReadDataFile("rules/product_attributes.yaml");
  std::string rulesArchive = BuildZip(DataArchiveEntries());
  std::string settings;
  uint32_t apiVersion = 8;
  ProductArea area = ProductArea::kPlexa;
};

class FactoryTest : public ::testing::Test {
 protected:
  // Passes the host services as the entry points hold them.
  std::unique_ptr<AssetDiscoveryFactory> Create(const FactoryInputs& inputs) {
    const gsl::not_null<component_framework::ITracer*> tracer(&tracer_);
    const gsl::not_null<component_framework::IProfiler*> profiler(&profiler_);
    return AssetDiscoveryFactory::Create(tracer, profiler, inputs.protocolStackTable,
                                         inputs.productAttributes, inputs.rulesArchive,
                                         inputs.settings, inputs.apiVersion, inputs.area);
  }

  RecordingTracer tracer_;
  CountingProfiler profiler_;
};

}  // namespace asset_discovery::test

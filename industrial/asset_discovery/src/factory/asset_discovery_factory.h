#pragma once

#include <cf/core/profiler.h>
#include <cf/core/tracer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "asset/asset_database.h"
#include "fingerprint/fingerprint_database.h"
#include "localization/localization_index.h"
#include "localization/protocol_stack_table.h"
#include "mac_vendor/vendor_database.h"
#include "rules/rule_area.h"
#include "rules/rule_filter.h"
#include "settings/settings_tree.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"
#include "shared/pdk_context/adapters/localization_entry.h"

namespace asset_discovery {

// The engine's factory: the rules, tables and settings of one host session, read and compiled
// once by Create and read-only afterwards. Scanners share its databases and point into its
// localization index and rule filter, so every scanner must be gone before its factory.
class AssetDiscoveryFactory {
 public:
  // The version text reported to the host.
  static constexpr const char* kVersion = "5.0.0.351";

  // Builds a factory from the host's four texts: reads the tables and settings, loads every
  // rule file of the ZIP `rulesArchive` and compiles the databases, tracing each step. Returns
  // null after tracing the reason when any standard exception ends creation. `apiVersion`
  // chooses the rules unless the setting "ruleApiVersion" holds a number.
  // The host pointers are plain pointers, checked here before anything else: a null tracer or
  // profiler throws PreconditionFailure to the caller (a gsl::not_null would end the process).
  // Callers holding gsl::not_null pass it as it is.
  static std::unique_ptr<AssetDiscoveryFactory> Create(component_framework::ITracer* tracer,
                                                       component_framework::IProfiler* profiler,
                                                       const std::string& protocolStackTable,
                                                       const std::string& productAttributes,
                                                       const std::string& rulesArchive,
                                                       const std::string& settings,
                                                       uint32_t apiVersion, ProductArea area);

  // Empty databases filtering rules by {area, apiVersion}, and the fixed localization keys.
  // Throws PreconditionFailure on a null tracer or profiler.
  AssetDiscoveryFactory(component_framework::ITracer* tracer,
                        component_framework::IProfiler* profiler, SettingsTree settings,
                        uint32_t apiVersion, ProductArea area,
                        ProtocolStackTable protocolStackTable);

  // The databases hold the address of the rule filter: the factory never moves.
  AssetDiscoveryFactory(const AssetDiscoveryFactory&) = delete;
  AssetDiscoveryFactory& operator=(const AssetDiscoveryFactory&) = delete;

  // Every localization entry, in ascending id order.
  std::vector<LocalizationEntry> GetLocalizationTable() const;
  std::string GetVersion() const { return kVersion; }
  // The archive's "protocol_stack_features_v3.yaml", empty when it had none.
  std::string GetProtocolStackFeatures() const { return protocolStackFeatures_; }
  // Always code 0.
  component_framework::Result GetStatus() const { return component_framework::Result(0); }
  // The keys of the protocol stack table in ascending byte order.
  std::vector<std::string> GetProtocolStackKeys() const;

  // A scanner reporting to `callback` (not owned; must outlive the scanner), with one sub-scanner
  // per compiled database, tracing each step at the debug level. When `callback` is null, no
  // database is compiled or a sub-scanner cannot be made (AssetException), traces the error and
  // returns null; any other exception leaves. The scanner shares the databases and must be gone
  // before the factory.
  std::unique_ptr<api8::IScanner> CreateScanner(api8::IScannerCallback* callback) const;

  // What scanners are built from. Never null.
  component_framework::ITracer* GetTracer() const noexcept { return tracer_; }
  component_framework::IProfiler* GetProfiler() const noexcept { return profiler_; }
  const SettingsTree& GetSettings() const noexcept { return settings_; }
  const RuleFilter& GetRuleFilter() const noexcept { return ruleFilter_; }
  const LocalizationIndex& GetLocalizationIndex() const noexcept { return localizationIndex_; }
  const ProtocolStackTable& GetProtocolStackTable() const noexcept { return protocolStackTable_; }
  std::shared_ptr<const AssetDatabase> GetAssetDatabase() const noexcept { return assetDatabase_; }
  std::shared_ptr<const FingerprintDatabase> GetFingerprintDatabase() const noexcept {
    return fingerprintDatabase_;
  }
  std::shared_ptr<const VendorDatabase> GetVendorDatabase() const noexcept {
    return vendorDatabase_;
  }

 private:
  // Loads the rule files into the databases and the index, and stores the features text.
  friend class RulesArchiveVisitor;

  void ReadRulesArchive(const std::string& rulesArchive);
  void CheckFeatures() const;
  void SetProductAttributes(const std::string& productAttributes);
  void CompileDatabases();
  void CheckLocalizationTable() const;

  component_framework::ITracer* tracer_;  // not owned
  RuleFilter ruleFilter_;
  LocalizationIndex localizationIndex_;
  std::shared_ptr<AssetDatabase> assetDatabase_;
  std::shared_ptr<FingerprintDatabase> fingerprintDatabase_;
  std::shared_ptr<VendorDatabase> vendorDatabase_;
  component_framework::IProfiler* profiler_;  // not owned
  SettingsTree settings_;
  std::string protocolStackFeatures_;
  ProtocolStackTable protocolStackTable_;
};

}  // namespace asset_discovery

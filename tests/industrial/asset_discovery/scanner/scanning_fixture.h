#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset/asset_database.h"
#include "asset/asset_rules.h"
#include "asset/asset_scanner.h"
#include "fingerprint/fingerprint_database.h"
#include "fingerprint/fingerprint_rules.h"
#include "fingerprint/fingerprint_scanner.h"
#include "localization/localization_index.h"
#include "mac_vendor/vendor_database.h"
#include "mac_vendor/vendor_rules.h"
#include "mac_vendor/vendor_scanner.h"
#include "reporting/packet_payload.h"
#include "reporting/scanner_context.h"
#include "rules/rule_filter.h"
#include "scanner/scanner.h"
#include "settings/settings_tree.h"
#include "support/counting_profiler.h"
#include "support/recording_callback.h"
#include "support/recording_tracer.h"
#include "yaml/yaml_tree.h"

namespace asset_discovery::test {

// A rule as a flow map: the common keys with `id`, then `keys`. The confidence is the id, so
// the OnHost calls of the reports name the rules that hit, and the one description attribute
// makes every hit report something.
inline std::string RuleWith(uint32_t id, std::string_view keys) {
  const std::string number = std::to_string(id);
  return "{id: " + number + ", confidence: " + number +
         ", message: m, asset: {type: software, key: AssetKey_Model, description: Model " + number +
         "}, " + std::string(keys) + "}";
}

// The databases of one factory, filled from rule texts by the real readers and compiled.
class RuleSet {
 public:
  explicit RuleSet(std::string_view settings = "")
      : settings_(ReadSettings(settings)),
        assetDatabase_(std::make_shared<AssetDatabase>(&tracer_, settings_, filter_)),
        fingerprintDatabase_(std::make_shared<FingerprintDatabase>(&filter_)),
        vendorDatabase_(std::make_shared<VendorDatabase>(&tracer_, settings_, filter_)) {
    SeedLocalizationIndex(index_);
  }

  RuleSet& Asset(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    assetDatabase_->AddRule(AssetRules::CreateAssetRule(tree.Root(), index_, &tracer_));
    return *this;
  }
  RuleSet& Fingerprint(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    fingerprintDatabase_->AddRule(
        FingerprintRules::CreateFingerprintRule(tree.Root(), index_, &tracer_));
    return *this;
  }
  RuleSet& Vendor(std::string_view yaml) {
    const YamlTree tree = ParseYaml(yaml);
    vendorDatabase_->AddRule(VendorRules::CreateVendorRule(tree.Root(), index_, &tracer_));
    return *this;
  }

  void Compile() {
    assetDatabase_->Compile();
    fingerprintDatabase_->Compile();
    vendorDatabase_->Compile();
  }

  ScannerContext Context() { return ScannerContext(settings_, &tracer_, &profiler_, &index_); }

  // A scanner with a sub-scanner for each compiled database, as scanner creation builds it.
  std::unique_ptr<AssetDiscoveryScanner> Scanner(api8::IScannerCallback* callback) {
    ScannerContext context = Context();
    return std::make_unique<AssetDiscoveryScanner>(
        assetDatabase_->IsCompiled() ? AssetScanner::Create(assetDatabase_, callback, context)
                                     : nullptr,
        fingerprintDatabase_->IsCompiled()
            ? FingerprintScanner::Create(fingerprintDatabase_, callback, context)
            : nullptr,
        vendorDatabase_->IsCompiled() ? VendorScanner::Create(vendorDatabase_, callback, context)
                                      : nullptr,
        context.lastMatch, context.patternBudget);
  }

  std::shared_ptr<const AssetDatabase> AssetDb() const { return assetDatabase_; }
  std::shared_ptr<const FingerprintDatabase> FingerprintDb() const { return fingerprintDatabase_; }
  std::shared_ptr<const VendorDatabase> VendorDb() const { return vendorDatabase_; }
  LocalizationIndex& Index() { return index_; }
  RecordingTracer& Tracer() { return tracer_; }
  CountingProfiler& Profiler() { return profiler_; }

 private:
  RecordingTracer tracer_;
  CountingProfiler profiler_;
  LocalizationIndex index_;
  SettingsTree settings_;
  RuleFilter filter_{8, ProductArea::kAny};
  std::shared_ptr<AssetDatabase> assetDatabase_;
  std::shared_ptr<FingerprintDatabase> fingerprintDatabase_;
  std::shared_ptr<VendorDatabase> vendorDatabase_;
};

// The rules whose reports the callback received, in order, by the confidence of each OnHost
// (see RuleWith). A vendor hit with descriptions sends two headers.
inline std::vector<uint32_t> ReportedRules(const RecordingCallback& callback) {
  std::vector<uint32_t> rules;
  for (const CallbackCall& call : callback.Calls()) {
    if (const auto* host = std::get_if<call::OnHost>(&call.value)) {
      rules.push_back(host->confidence);
    }
  }
  return rules;
}

// The payload the host's offsets describe, unchecked.
inline PacketPayload PayloadOf(const api8::Packet& packet) {
  return {packet.payloadEnd - packet.payloadBegin, packet.frameData + packet.payloadBegin,
          packet.timestampUs};
}

// The host's failure: what a callback throws once armed.
class HostFailure : public std::runtime_error {
 public:
  HostFailure() : std::runtime_error("host callback failed") {}
};

// Records like RecordingCallback and, while armed, throws HostFailure from OnHost after recording.
class ThrowingCallback : public RecordingCallback {
 public:
  void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) override {
    RecordingCallback::OnHost(confidence, key, role, router);
    if (armed) {
      throw HostFailure();
    }
  }

  bool armed = true;
};

}  // namespace asset_discovery::test

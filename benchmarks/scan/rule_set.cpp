#include "rule_set.h"

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <utility>

#include "ieee_vendor_rules.h"
#include "rule_families.h"
#include "support/zip_builder.h"

namespace asset_discovery::bench {
namespace {

constexpr uint32_t kFirstAssetRuleId = 10000;
constexpr uint32_t kFirstFingerprintRuleId = 20000;
constexpr uint32_t kFirstVendorRuleId = 100000;
constexpr uint32_t kFirstProtocolId = 1000;

std::vector<AssetRuleSpec> AssetRules() {
  std::vector<AssetRuleSpec> rules;
  AddTcpRules(rules);
  AddUdpRules(rules);
  AddLinkRules(rules);
  AddPortOnlyRules(rules);
  AddAuthoredRules(rules);  // last, so that the ids of the families before stay as they were
  uint32_t id = kFirstAssetRuleId;
  for (AssetRuleSpec& rule : rules) {
    rule.id = id++;
  }
  return rules;
}

// Every key the protocol rules name, with an id of its own.
std::string ProtocolStackTable(const std::vector<AssetRuleSpec>& rules) {
  std::map<std::string, uint32_t> ids;
  for (const AssetRuleSpec& rule : rules) {
    if (rule.protocolRule) {
      for (const AttributeSpec& asset : rule.assets) {
        ids.emplace(asset.description, 0);
      }
    }
  }
  std::string text = "generated:\n";
  uint32_t id = kFirstProtocolId;
  for (auto& [key, value] : ids) {
    value = id++;
    text += fmt::format("  {}: {}\n", key, value);
  }
  return text;
}

// The documents in files of `perFile` under `folder`.
void AddRuleFiles(const std::string& folder, const std::vector<std::string>& documents,
                  std::size_t perFile, std::vector<test::ZipEntry>& entries) {
  for (std::size_t first = 0; first < documents.size(); first += perFile) {
    std::string text;
    for (std::size_t i = first; i < documents.size() && i < first + perFile; ++i) {
      text += documents[i];
      text += '\n';
    }
    entries.push_back({fmt::format("{}/{:05d}.yaml", folder, first / perFile), std::move(text)});
  }
}

}  // namespace

RuleSet GenerateRuleSet(RuleKinds kinds, const std::filesystem::path& ieeeDirectory,
                        const std::string& extraRules) {
  RuleSet set;
  const std::vector<AssetRuleSpec> assetRules = AssetRules();
  std::vector<std::string> assetDocuments;
  for (const AssetRuleSpec& rule : assetRules) {
    assetDocuments.push_back(AssetRuleYaml(rule));
    if (rule.prefilters.empty()) {
      ++set.portOnlyRules;
    } else {
      ++set.assetRules;
      set.protocolRules += rule.protocolRule ? 1 : 0;
    }
  }
  std::vector<std::string> fingerprintDocuments;
  uint32_t id = kFirstFingerprintRuleId;
  if (kinds.fingerprints) {
    for (FingerprintSpec& rule : FingerprintRules()) {
      rule.id = id++;
      fingerprintDocuments.push_back(FingerprintRuleYaml(rule));
    }
  }
  set.fingerprintRules = fingerprintDocuments.size();
  VendorRuleTexts vendors =
      kinds.vendors ? IeeeVendorRules(ieeeDirectory, kFirstVendorRuleId) : VendorRuleTexts{};
  set.vendorRules = vendors.rules.size();
  set.vendorPrefixes = vendors.prefixes;
  set.vendorFiles = std::move(vendors.filesRead);

  std::vector<test::ZipEntry> entries;
  AddRuleFiles("rules/asset", assetDocuments, 100, entries);
  AddRuleFiles("rules/fingerprint", fingerprintDocuments, 100, entries);
  AddRuleFiles("rules2/vendor", vendors.rules, 1000, entries);
  if (!extraRules.empty()) {
    entries.push_back({"rules/extra.yaml", extraRules});
  }
  entries.push_back({"protocol_stack_features_v3.yaml", "features: {}\n"});
  set.archive = test::BuildZip(entries);
  set.protocolStackTable = ProtocolStackTable(assetRules);
  set.productAttributes = "attributes: []\n";
  return set;
}

}  // namespace asset_discovery::bench

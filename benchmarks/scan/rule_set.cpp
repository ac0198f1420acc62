/*
 * Assembles a complete rule set in memory: rules are collected, numbered, printed as YAML
 * documents, grouped into files and zipped. Both public functions pass through AssetDocuments,
 * which also counts the rules, and then CompleteRuleSet, which fills in the archive and the two
 * tables. The protocol stack table is derived from the built-in rules in both cases, so its keys
 * do not depend on the rules a caller passes in.
 */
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

// The ranges stay apart only while there are at most 10000 asset rules and 80000 fingerprint
// rules.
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
  // The map drops duplicate keys and sorts the rest, so ids follow key order, not rule order: keys
  // b, a, b give a 1000 and b 1001. A new key therefore shifts the ids of the keys sorted after
  // it.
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
  // With 250 documents and `perFile` 100, `first` takes 0, 100 and 200, giving 00000.yaml to
  // 00002.yaml, the last with 50 documents. No documents give no file. `perFile` must not be zero,
  // or `first` would never advance.
  for (std::size_t first = 0; first < documents.size(); first += perFile) {
    std::string text;
    for (std::size_t i = first; i < documents.size() && i < first + perFile; ++i) {
      text += documents[i];
      text += '\n';
    }
    entries.push_back({fmt::format("{}/{:05d}.yaml", folder, first / perFile), std::move(text)});
  }
}

// The documents of `rules`, counted into `set` by kind.
std::vector<std::string> AssetDocuments(const std::vector<AssetRuleSpec>& rules, RuleSet& set) {
  std::vector<std::string> documents;
  documents.reserve(rules.size());
  for (const AssetRuleSpec& rule : rules) {
    documents.push_back(AssetRuleYaml(rule));
    // A rule without prefilters counts as port-only whatever its protocolRule flag says, which
    // keeps protocolRules a subset of assetRules.
    if (rule.prefilters.empty()) {
      ++set.portOnlyRules;
    } else {
      ++set.assetRules;
      set.protocolRules += rule.protocolRule ? 1 : 0;
    }
  }
  return documents;
}

struct RuleDocuments {
  std::vector<std::string> assets;
  std::vector<std::string> fingerprints;
  std::vector<std::string> vendors;
  std::string extra;  // one file of its own; empty: none
};

// The archive and the tables of `set`; the protocol stack table holds the keys that the protocol
// rules among `stackRules` name.
void CompleteRuleSet(const std::vector<AssetRuleSpec>& stackRules, const RuleDocuments& documents,
                     RuleSet& set) {
  std::vector<test::ZipEntry> entries;
  AddRuleFiles("rules/asset", documents.assets, 100, entries);
  AddRuleFiles("rules/fingerprint", documents.fingerprints, 100, entries);
  AddRuleFiles("rules2/vendor", documents.vendors, 1000, entries);
  // The extra text bypasses AssetDocuments, so its rules appear neither in the counts of `set`
  // nor, through their keys, in the protocol stack table.
  if (!documents.extra.empty()) {
    entries.push_back({"rules/extra.yaml", documents.extra});
  }
  entries.push_back({"protocol_stack_features_v3.yaml", "features: {}\n"});
  set.archive = test::BuildZip(entries);
  set.protocolStackTable = ProtocolStackTable(stackRules);
  set.productAttributes = "attributes: []\n";
}

}  // namespace

RuleSet GenerateRuleSet(RuleKinds kinds, const std::filesystem::path& ieeeDirectory,
                        const std::string& extraRules) {
  RuleSet set;
  const std::vector<AssetRuleSpec> assetRules = AssetRules();
  RuleDocuments documents{AssetDocuments(assetRules, set), {}, {}, extraRules};
  // Ids follow the order of FingerprintRules, so inserting a rule there renumbers the ones after
  // it.
  uint32_t id = kFirstFingerprintRuleId;
  if (kinds.fingerprints) {
    for (FingerprintSpec& rule : FingerprintRules()) {
      rule.id = id++;
      documents.fingerprints.push_back(FingerprintRuleYaml(rule));
    }
  }
  set.fingerprintRules = documents.fingerprints.size();
  // With vendors off, the empty value leaves no vendor documents and no files read.
  VendorRuleTexts vendors =
      kinds.vendors ? IeeeVendorRules(ieeeDirectory, kFirstVendorRuleId) : VendorRuleTexts{};
  // The size has to be read before the rules are moved into `documents` below.
  set.vendorRules = vendors.rules.size();
  set.vendorPrefixes = vendors.prefixes;
  set.vendorFiles = std::move(vendors.filesRead);
  documents.vendors = std::move(vendors.rules);
  CompleteRuleSet(assetRules, documents, set);
  return set;
}

RuleSet AssetRuleSet(const std::vector<AssetRuleSpec>& rules) {
  // AssetDocuments counts into `set` while the arguments are evaluated, before CompleteRuleSet
  // starts to fill in the rest. The fingerprint and vendor counts stay at zero.
  RuleSet set;
  // The engine refuses an empty protocol stack table.
  CompleteRuleSet(AssetRules(), RuleDocuments{AssetDocuments(rules, set), {}, {}, {}}, set);
  return set;
}

}  // namespace asset_discovery::bench

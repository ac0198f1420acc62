#include "factory/rules_archive_visitor.h"

#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "asset/asset_rules.h"
#include "common/asset_exception.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "factory/asset_discovery_factory.h"
#include "fingerprint/fingerprint_rules.h"
#include "mac_vendor/vendor_rules.h"
#include "rules/keyword_tables.h"

namespace asset_discovery {

bool IsRuleSection(std::string_view topDirectory) {
  return std::ranges::find(RuleSectionNames, topDirectory) != RuleSectionNames.end();
}

bool RulesArchiveVisitor::operator()(archive_utils::ArchiveHeader header) const {
  if (IsRuleSection(header.topDirectory)) {
    LoadRuleFile(header);
  }
  if (header.path == kProtocolStackFeaturesPath) {
    factory_->protocolStackFeatures_ = std::move(header.data);
  }
  return true;
}

void RulesArchiveVisitor::LoadRuleFile(const archive_utils::ArchiveHeader& header) const {
  ITracer* tracer = factory_->tracer_;
  std::optional<YamlTree> tree;
  try {
    tree = ParseYaml(header.data);
  } catch (const std::exception& error) {
    TraceFormat(tracer, kTraceError, "", "Invalid rules format in {}: {}", header.path,
                error.what());
    return;
  }
  for (const YamlNode rule : tree->Root()) {
    try {
      LoadRule(rule);
    } catch (const AssetException& error) {
      TraceFormat(tracer, kTraceError, "", "Error while reading rule from {}. {}", header.path,
                  error.what());
    } catch (const std::exception& error) {
      TraceFormat(tracer, kTraceError, "", "Invalid rules format in {}: {}", header.path,
                  error.what());
    }
  }
}

void RulesArchiveVisitor::LoadRule(YamlNode rule) const {
  if (!rule.HasKey()) {
    throw AssetException("Invalid rules format. Rule data not specified");
  }
  const std::optional<RuleKind> kind = FindKeyword(RuleKindTable(), rule.Key());
  if (!kind) {
    throw AssetException(fmt::format("Invalid rules format. Unknown rule name \"{}\"", rule.Key()));
  }
  AssetDiscoveryFactory& factory = *factory_;
  switch (*kind) {
    case RuleKind::kAsset:
      factory.assetDatabase_->AddRule(
          AssetRules::CreateAssetRule(rule, factory.localizationIndex_, factory.tracer_));
      break;
    case RuleKind::kFingerprint:
      factory.fingerprintDatabase_->AddRule(FingerprintRules::CreateFingerprintRule(
          rule, factory.localizationIndex_, factory.tracer_));
      break;
    case RuleKind::kProtocol:
      LoadProtocolRule(rule);
      break;
    case RuleKind::kVendor:
      factory.vendorDatabase_->AddRule(
          VendorRules::CreateVendorRule(rule, factory.localizationIndex_, factory.tracer_));
      break;
  }
}

void RulesArchiveVisitor::LoadProtocolRule(YamlNode rule) const {
  AssetDiscoveryFactory& factory = *factory_;
  AssetRule assetRule =
      AssetRules::CreateAssetRule(rule, factory.localizationIndex_, factory.tracer_);
  if (!AssetRules::ReplaceProtocolStackIds(assetRule, factory.protocolStackTable_,
                                           factory.localizationIndex_)) {
    TraceFormat(factory.tracer_, kTraceWarning, kAssetDiscoveryPrefix,
                "Ignore rule \"{}\" (id={}). Wrong protocol stack table key.\n",
                assetRule.common.message, assetRule.common.id);
    return;
  }
  factory.assetDatabase_->AddRule(assetRule);
}

}  // namespace asset_discovery

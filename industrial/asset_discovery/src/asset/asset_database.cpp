/*
 * Decides which asset rules enter the database and files each one for lookup by packet. AddRule
 * filters and checks a rule, stores it, then files it either as patterns in the databases of its
 * protocol classes or, without patterns, under port keys. Compile comes after the last AddRule,
 * since it builds the class databases and drops their patterns. The rule's index ties the stored
 * rule, the pattern ids and the port keys together.
 */
#include "asset/asset_database.h"

#include <fmt/format.h>

#include <array>
#include <string_view>

#include "asset/asset_rules.h"
#include "common/asset_exception.h"

namespace asset_discovery {

namespace {

// The rule-file versions this engine reads; a version text must hold one of them somewhere.
constexpr std::array<std::string_view, 4> kSupportedVersions{"2.8", "2.9", "3.0", "3.1"};

bool IsSupportedVersion(std::string_view version) {
  // A rule without a version text is accepted. Otherwise a substring is enough: "v3.0.1" passes
  // through "3.0", while "2.7" matches nothing.
  if (version.empty()) {
    return true;
  }
  for (const std::string_view supported : kSupportedVersions) {
    if (version.find(supported) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool IsTcpOrUdp(ProtocolLayer layer) {
  return layer == ProtocolLayer::kTcp || layer == ProtocolLayer::kUdp;
}

bool HasPorts(const CommonRule& common) {
  return !common.src_ports.empty() || !common.dst_ports.empty();
}

// Ports are tested per packet for tcp and udp only, so no other class may carry them.
void CheckClasses(const AssetRule& rule) {
  const uint32_t id = rule.common.id;
  const bool portOnly = rule.prefilters.empty();
  const bool portsGiven = HasPorts(rule.common);
  for (const ProtocolLayer layer : rule.protocols) {
    // FileRule indexes the class databases without a bounds check and relies on this test having
    // run first.
    if (static_cast<std::size_t>(layer) >= AssetDatabase::kClassCount) {
      throw AssetException(
          fmt::format("Unable to add new asset rule id \"{}\". Invalid protocol class {}", id,
                      static_cast<uint16_t>(layer)));
    }
    if (IsTcpOrUdp(layer)) {
      continue;
    }
    if (portOnly) {
      throw AssetException(
          fmt::format("Unable to add new asset fast rule id \"{}\". Invalid protocol (missing TCP "
                      "or/and UDP only)",
                      id));
    }
    if (portsGiven) {
      throw AssetException(
          fmt::format("Unable to add new asset rule id \"{}\". Invalid protocol. TCP/UDP ports is "
                      "specified (missing TCP or/and UDP only)",
                      id));
    }
  }
}

}  // namespace

AssetDatabase::AssetDatabase(component_framework::ITracer* tracer, const SettingsTree& settings,
                             const RuleFilter& ruleFilter)
    : tracer_(tracer),
      enableCompileProfiling_(settings.GetFlag(kEnableCompileProfiling)),
      classDatabases_(kClassCount, HyperscanDatabase(tracer)),
      ruleFilter_(&ruleFilter) {}

void AssetDatabase::AddRule(const AssetRule& rule) {
  const CommonRule& common = rule.common;
  // Left-out rules return before their id is noted, so a later rule with the same id is not
  // refused as a duplicate.
  if (!IsSupportedVersion(common.version) ||
      !ruleFilter_->Accepts(common.api_from, common.api_to, common.areas)) {
    return;
  }
  if (storedIds_.contains(common.id)) {
    throw AssetException(
        fmt::format("Unable to add new asset rule. Rule id \"{}\" already exist", common.id));
  }
  const std::size_t contentHash = HashAssetRuleContent(rule);
  if (const auto same = FindSameContent(rule, contentHash)) {
    throw AssetException(fmt::format(
        "Unable to add new asset rule. Duplicate content for rules with IDs \"{}\" and \"{}\" ",
        common.id, assetRules_[*same].common.id));
  }
  CheckClasses(rule);

  // The checks above come before the first change, so a refused rule leaves nothing behind. From
  // here `ruleCount_` is the new rule's index, read by FileRule and AddPortKey, so it may only
  // grow once filing is done.
  assetRules_.push_back(rule);
  FileRule(assetRules_.back());
  indexesByContentHash_[contentHash].push_back(ruleCount_);
  storedIds_.insert(common.id);
  ++ruleCount_;
}

void AssetDatabase::AddPortKey(uint32_t key) {
  // A port listed as both source and destination yields the same key twice; the set keeps one
  // entry.
  portKeys_[key].insert(ruleCount_);
  const std::size_t word = key / 64;
  if (word >= portKeyBits_.size()) {
    portKeyBits_.resize(word + 1);
  }
  // For class number 2 and port 80 the key is 131152, which is word 2049, bit 16. The 64-bit one
  // is needed because the shift can reach 63.
  portKeyBits_[word] |= uint64_t{1} << (key % 64);
}

void AssetDatabase::Compile() {
  for (HyperscanDatabase& database : classDatabases_) {
    if (enableCompileProfiling_) {
      database.CompileTimeReport(HS_MODE_BLOCK);
    }
    database.Compile(HS_MODE_BLOCK);
    database.Clear();
    // Stays true once one class has been built, so a later class without patterns does not reset
    // it.
    compiled_ = compiled_ || database.Database() != nullptr || database.Scratch() != nullptr;
  }
}

const RuleIndexSet* AssetDatabase::FindFiledPortKey(uint32_t key) const {
  const auto found = portKeys_.find(key);
  // The pointer leads into the flat map's contiguous storage, so filing another key can invalidate
  // it.
  return found == portKeys_.end() ? nullptr : &found->second;
}

std::optional<uint32_t> AssetDatabase::FindSameContent(const AssetRule& rule,
                                                       std::size_t contentHash) const {
  const auto candidates = indexesByContentHash_.find(contentHash);
  if (candidates == indexesByContentHash_.end()) {
    return std::nullopt;
  }
  // Stored order, so the message names the first rule of that content.
  for (const uint32_t index : candidates->second) {
    // Equal hashes only nominate candidates; the full comparison keeps a hash collision from
    // refusing a distinct rule.
    if (IsSameAssetRuleContent(assetRules_[index], rule)) {
      return index;
    }
  }
  return std::nullopt;
}

void AssetDatabase::FileRule(const AssetRule& rule) {
  for (const ProtocolLayer layer : rule.protocols) {
    if (!rule.prefilters.empty()) {
      HyperscanDatabase& database = classDatabases_[static_cast<std::size_t>(layer)];
      for (const PrefilterEntry& entry : rule.prefilters) {
        // Each pattern goes into every class the rule names, under the same id: two classes and
        // three patterns make six entries.
        database.AddPattern(entry.pattern, ruleCount_, entry.flags);
      }
      // Ports of a rule with patterns get no key, so FindPortKey finds port-only rules alone.
      continue;
    }
    for (const uint16_t port : rule.common.src_ports) {
      AddPortKey(MakePortKey(layer, port));
    }
    for (const uint16_t port : rule.common.dst_ports) {
      AddPortKey(MakePortKey(layer, port));
    }
  }
}

}  // namespace asset_discovery

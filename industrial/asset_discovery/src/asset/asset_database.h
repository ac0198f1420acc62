#pragma once

#include <cf/core/tracer.h>

#include <boost/container/flat_map.hpp>
#include <boost/container/flat_set.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "asset/asset_rule.h"
#include "asset/hyperscan_database.h"
#include "rules/rule_filter.h"
#include "settings/settings_tree.h"

namespace asset_discovery {

// The indexes of the port-only rules filed under one port key, ascending.
using RuleIndexSet = boost::container::flat_set<uint32_t>;
// Port key to the rules filed under it, ascending by key.
using PortKeyTable = boost::container::flat_map<uint32_t, RuleIndexSet>;

// (protocol class << 16) | port: how port-only rules are filed and found. Source and destination
// ports share the keys.
constexpr uint32_t MakePortKey(ProtocolLayer protocolClass, uint16_t port) {
  return static_cast<uint32_t>(protocolClass) << 16 | port;
}

// The asset and protocol rules of a factory: which rules enter, their patterns filed into one
// Hyperscan database per protocol class, with the rule's index as the Hyperscan id, and the
// ports of port-only rules. Filled and compiled while the factory is created, read-only after.
class AssetDatabase {
 public:
  // One class database per ProtocolLayer number; class 0 never receives a pattern.
  static constexpr std::size_t kClassCount = 9;

  // Reads "enableCompileProfiling" from `settings`. `ruleFilter` is not owned and must outlive
  // the database; `tracer` goes to every class database.
  AssetDatabase(component_framework::ITracer* tracer, const SettingsTree& settings,
                const RuleFilter& ruleFilter);

  // Stores a copy of `rule` under index RuleCount(), files its patterns or port keys and returns.
  // Returns without storing anything when the version text or the filter leaves the rule out.
  // Throws AssetException for an id already stored, content already stored, or classes the rule
  // may not use, leaving the database unchanged; the area test's std::invalid_argument passes.
  void AddRule(const AssetRule& rule);
  // Files the index RuleCount() (the rule being added) under `key`.
  void AddPortKey(uint32_t key);
  // Compiles every class database (after its compile-time report when profiling is on) and drops
  // the pattern lists. The first Hyperscan refusal throws AssetException.
  void Compile();

  // True once Compile built a Hyperscan database for at least one class.
  bool IsCompiled() const noexcept { return compiled_; }
  std::size_t ClassCount() const noexcept { return kClassCount; }
  uint32_t RuleCount() const noexcept { return ruleCount_; }
  // The rule stored under `index`; throws std::out_of_range when index >= RuleCount().
  const AssetRule& Rule(uint32_t index) const { return assetRules_.at(index); }
  // The rules filed under `key`, or null when none is. Every TCP and UDP packet asks twice, and
  // almost always in vain: a bit per key answers most misses without the search.
  const RuleIndexSet* FindPortKey(uint32_t key) const {
    const std::size_t word = key / 64;
    if (word >= portKeyBits_.size() || ((portKeyBits_[word] >> (key % 64)) & 1u) == 0) {
      return nullptr;
    }
    return FindFiledPortKey(key);
  }
  const PortKeyTable& PortKeys() const noexcept { return portKeys_; }
  // Throws std::out_of_range when protocolClass >= ClassCount().
  const HyperscanDatabase& ClassDatabase(std::size_t protocolClass) const {
    return classDatabases_.at(protocolClass);
  }

 private:
  // The index of the first stored rule with the content of `rule`, or nothing.
  std::optional<uint32_t> FindSameContent(const AssetRule& rule, std::size_t contentHash) const;
  void FileRule(const AssetRule& rule);
  const RuleIndexSet* FindFiledPortKey(uint32_t key) const;

  component_framework::ITracer* tracer_;  // not owned
  bool enableCompileProfiling_;
  bool compiled_ = false;
  uint32_t ruleCount_ = 0;
  PortKeyTable portKeys_;
  std::vector<uint64_t> portKeyBits_;  // bit `key` set for every key of portKeys_
  std::vector<AssetRule> assetRules_;
  std::vector<HyperscanDatabase> classDatabases_;
  const RuleFilter* ruleFilter_;  // not owned
  // Lookups that spare AddRule a walk over every stored rule.
  std::unordered_set<uint32_t> storedIds_;
  std::unordered_map<std::size_t, std::vector<uint32_t>> indexesByContentHash_;
};

}  // namespace asset_discovery

#pragma once

#include <cf/core/tracer.h>

#include <boost/unordered/unordered_flat_map.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "mac_vendor/byte_jump_hash_table.h"
#include "mac_vendor/vendor_rule.h"
#include "rules/rule_filter.h"
#include "settings/settings_tree.h"

namespace asset_discovery {

// Prefix value -> the rule that owns it, for prefixes of one length.
using MacPrefixMap = ByteJumpHashTable<uint64_t, const VendorRule*>;

// The prefixes of one length: a MAC address M matches key K when M >> shift == K.
struct MacPrefixTable {
  uint64_t shift = 0;  // 48 - 4 * digits: 0 for 12 digits up to 44 for 1 digit
  MacPrefixMap prefixes;
};

// The vendor rules of a factory and, once compiled, the longest-prefix lookup of MAC addresses.
// Filled and compiled while the factory is created; read-only and shared by its scanners after,
// so FindRule and IsCompiled may run on any number of threads at once.
class VendorDatabase {
 public:
  // The prefix maps being built by Compile, by ascending shift (longest prefixes first).
  using TablesByShift = std::map<uint64_t, MacPrefixMap>;

  // `ruleFilter` must outlive the database. `tracer` may be null.
  VendorDatabase(component_framework::ITracer* tracer, const SettingsTree& settings,
                 const RuleFilter& ruleFilter);

  // The tables point into the database's own rules.
  VendorDatabase(const VendorDatabase&) = delete;
  VendorDatabase& operator=(const VendorDatabase&) = delete;

  // Stores a copy of `rule` when the rule filter admits it; a rule it refuses is dropped
  // silently. Throws AssetException for an id already added and for a rule identical (same
  // prefix values and content) to a stored one; the id of a refused identical rule stays taken.
  // Throws PreconditionFailure for a prefix of no or more than 12 digits, which the rule reader
  // never yields.
  void AddRule(const VendorRule& rule);
  // The same for a rule the caller gives up: it is moved in rather than copied.
  void AddRule(VendorRule&& rule);

  // Rebuilds the prefix tables from the stored rules, in rule order; a prefix that an earlier
  // rule already holds stays with that rule.
  void Compile();

  // At least one prefix table was built.
  bool IsCompiled() const { return !tables_.empty(); }

  // The rule owning the longest prefix of `mac` (48 bits, first byte most significant), or null.
  // One hash lookup per prefix length, stopping at the first hit; allocates nothing.
  const VendorRule* FindRule(uint64_t mac) const {
    for (const MacPrefixTable& table : tables_) {
      const auto found = table.prefixes.find(mac >> table.shift);
      if (found != table.prefixes.end()) {
        return found->second;
      }
    }
    return nullptr;
  }

  // The compile step of one prefix `entry` of `rule`: maps it to `rule` in the table of its
  // length unless that table holds it already, and traces a prefix already held (level 300) or,
  // with `verboseOutput`, a prefix under one already held (level 800).
  static void InsertRule(component_framework::ITracer* tracer, bool verboseOutput,
                         const MacPrefixEntry& entry, const VendorRule& rule,
                         TablesByShift& tablesByShift);

  // Longest prefixes first; empty before Compile.
  const std::vector<MacPrefixTable>& Tables() const { return tables_; }

 private:
  // By prefix values (ascending, a proper beginning first), then by rule content.
  struct RuleOrder {
    bool operator()(const VendorRule& a, const VendorRule& b) const;
  };
  // Nodes never move, also when the set itself does: the tables point at the rules in them.
  using RulesInOrder = std::set<VendorRule, RuleOrder>;

  template <typename Rule>
  void Add(Rule&& rule);

  component_framework::ITracer* tracer_;
  bool verboseOutput_;
  ByteJumpHashSet<uint32_t> ruleIds_;
  // The stored rules by their lead (0 without prefixes, else 1 + the smallest prefix value),
  // each lead's rules in rule order. Rules of different leads are in the order of their leads,
  // so a new rule is compared only with the few rules of its own lead.
  boost::unordered_flat_map<uint64_t, RulesInOrder> rulesByLead_;
  std::vector<MacPrefixTable> tables_;
  const RuleFilter* ruleFilter_;
};

}  // namespace asset_discovery

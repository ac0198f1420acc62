#pragma once

#include <boost/container/flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fingerprint/fingerprint_rule.h"
#include "rules/rule_filter.h"

namespace asset_discovery {

// The fingerprint rules of one factory, one bucket per FingerprintKey. Filled by AddRule while
// the factory loads its rules, compiled once, then only read (by any number of scanners at once).
class FingerprintDatabase {
 public:
  // The rules of one key, in the order they were added: the first that accepts a packet wins.
  using RuleList = std::vector<FingerprintRule>;

  // Empty and not compiled. `ruleFilter` belongs to the factory and must outlive every AddRule;
  // a null filter throws PreconditionFailure.
  explicit FingerprintDatabase(const RuleFilter* ruleFilter);
  // Shared, never copied: a copy would compile every program again.
  FingerprintDatabase(const FingerprintDatabase&) = delete;
  FingerprintDatabase& operator=(const FingerprintDatabase&) = delete;

  // Stores a copy of `rule` (compiling its filter text again) at the end of its key's bucket.
  // A rule the RuleFilter does not accept is ignored without a word. Throws AssetException, and
  // leaves the database as it was, when the id is already stored in any bucket, when a rule of
  // the bucket has the same ports and the same program, or when the copy does not compile; the
  // filter's std::invalid_argument passes through.
  void AddRule(const FingerprintRule& rule);
  // The same for a rule the caller gives up: it is moved in, so its program is not compiled
  // again.
  void AddRule(FingerprintRule&& rule);

  // Compiled when at least one rule was stored; the programs themselves were compiled already.
  void Compile() noexcept;
  bool IsCompiled() const noexcept { return compiled_; }

  // The rules of exactly `key`, or null when there are none. Never an empty list.
  const RuleList* FindBucket(FingerprintKey key) const noexcept;

 private:
  // A key and a hash of what makes two rules of that key duplicates: their ports and program.
  struct Content {
    FingerprintKey key;
    std::size_t hash = 0;
    bool operator==(const Content&) const = default;
  };
  struct ContentHash {
    std::size_t operator()(const Content& content) const noexcept { return content.hash; }
  };

  // False for a rule the RuleFilter does not accept; throws for a taken id or a duplicate.
  bool Admits(const FingerprintRule& rule) const;
  // Appends `rule` to its key's bucket; on an allocation failure the database stays as it was.
  void Store(FingerprintRule rule);

  // The first rule of `bucket` (which holds `rule`'s key) that `rule` duplicates, or null.
  const FingerprintRule* FindDuplicate(const RuleList& bucket, const FingerprintRule& rule) const;

  bool compiled_ = false;
  boost::container::flat_map<FingerprintKey, RuleList> buckets_;  // by bisection on the key
  std::unordered_set<uint32_t> ids_;                              // of every stored rule
  // The position in its bucket of every stored rule, by content: a new rule is compared only
  // with the few rules of its hash rather than with its whole bucket. Buckets only grow at
  // their end, so positions stay valid.
  std::unordered_multimap<Content, std::size_t, ContentHash> contents_;
  const RuleFilter* ruleFilter_;  // not owned
};

}  // namespace asset_discovery

#include "fingerprint/fingerprint_database.h"

#include <boost/container_hash/hash.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "common/precondition.h"
#include "fingerprint/fingerprint_error.h"

namespace asset_discovery {

namespace {

bool SameInstructions(std::span<const bpf_insn> a, std::span<const bpf_insn> b) {
  return std::ranges::equal(a, b, [](const bpf_insn& x, const bpf_insn& y) {
    return x.code == y.code && x.jt == y.jt && x.jf == y.jf && x.k == y.k;
  });
}

// Attributes, host, message and confidence do not count: a rule that tests the same packets on
// the same ports would never be reached behind the stored one.
bool IsDuplicate(const FingerprintRule& stored, const FingerprintRule& added) {
  return stored.common.src_ports == added.common.src_ports &&
         stored.common.dst_ports == added.common.dst_ports &&
         SameInstructions(stored.program.instructions(), added.program.instructions());
}

void HashPorts(std::size_t& seed, const PortSet& ports) {
  boost::hash_combine(seed, ports.size());
  for (const uint16_t port : ports) {
    boost::hash_combine(seed, port);
  }
}

// Equal for duplicates: covers the key and everything IsDuplicate compares.
std::size_t ContentHashOf(const FingerprintRule& rule) {
  std::size_t seed = 0;
  boost::hash_combine(seed, rule.key.value());
  HashPorts(seed, rule.common.src_ports);
  HashPorts(seed, rule.common.dst_ports);
  for (const bpf_insn& instruction : rule.program.instructions()) {
    boost::hash_combine(seed, instruction.code);
    boost::hash_combine(seed, instruction.jt);
    boost::hash_combine(seed, instruction.jf);
    boost::hash_combine(seed, instruction.k);
  }
  return seed;
}

}  // namespace

FingerprintDatabase::FingerprintDatabase(const RuleFilter* ruleFilter)
    : ruleFilter_(ExpectsNotNull(ruleFilter, __FILE__, __LINE__)) {}

void FingerprintDatabase::AddRule(const FingerprintRule& rule) {
  if (Admits(rule)) {
    Store(FingerprintRule(rule));
  }
}

void FingerprintDatabase::AddRule(FingerprintRule&& rule) {
  if (Admits(rule)) {
    Store(std::move(rule));
  }
}

bool FingerprintDatabase::Admits(const FingerprintRule& rule) const {
  const CommonRule& common = rule.common;
  if (!ruleFilter_->Accepts(common.api_from, common.api_to, common.areas)) {
    return false;
  }
  if (ids_.contains(common.id)) {
    ThrowAssetException("Invalid fingerprint rules file format. Rule id \"{}\" already exist",
                        common.id);
  }
  const auto bucket = buckets_.find(rule.key);
  if (bucket != buckets_.end()) {
    if (const FingerprintRule* stored = FindDuplicate(bucket->second, rule)) {
      ThrowAssetException(
          "Invalid fingerprint rules file format. Duplicate rules \"{}\" <=> \"{}\"",
          stored->common.id, common.id);
    }
  }
  return true;
}

void FingerprintDatabase::Store(FingerprintRule rule) {
  const FingerprintKey key = rule.key;
  const uint32_t id = rule.common.id;
  const auto bucket = buckets_.lower_bound(key);
  const bool bucketExists = bucket != buckets_.end() && bucket->first == key;
  // Later rules are compared with the stored rule, so its own program is what counts.
  const auto indexed = contents_.emplace(Content{key, ContentHashOf(rule)},
                                         bucketExists ? bucket->second.size() : 0);
  try {  // only allocation can fail here
    ids_.insert(id);
    if (bucketExists) {
      bucket->second.push_back(std::move(rule));
    } else {
      RuleList rules;
      rules.push_back(std::move(rule));
      buckets_.emplace_hint(bucket, key, std::move(rules));
    }
  } catch (...) {
    ids_.erase(id);
    contents_.erase(indexed);
    throw;
  }
}

void FingerprintDatabase::Compile() noexcept {
  compiled_ = !buckets_.empty();
}

const FingerprintRule* FingerprintDatabase::FindDuplicate(const RuleList& bucket,
                                                          const FingerprintRule& rule) const {
  // The candidates come in no particular order: the lowest position is the first in the bucket.
  std::size_t first = bucket.size();
  const auto [begin, end] = contents_.equal_range(Content{rule.key, ContentHashOf(rule)});
  for (auto candidate = begin; candidate != end; ++candidate) {
    const std::size_t position = candidate->second;
    if (position < first && IsDuplicate(bucket[position], rule)) {
      first = position;
    }
  }
  return first == bucket.size() ? nullptr : &bucket[first];
}

const FingerprintDatabase::RuleList* FingerprintDatabase::FindBucket(
    FingerprintKey key) const noexcept {
  const auto bucket = buckets_.find(key);
  return bucket == buckets_.end() ? nullptr : &bucket->second;
}

}  // namespace asset_discovery

#include "fingerprint/fingerprint_database.h"

#include <algorithm>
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

void ThrowOnDuplicate(const FingerprintDatabase::RuleList& bucket, const FingerprintRule& rule) {
  for (const FingerprintRule& stored : bucket) {
    if (IsDuplicate(stored, rule)) {
      ThrowAssetException(
          "Invalid fingerprint rules file format. Duplicate rules \"{}\" <=> \"{}\"",
          stored.common.id, rule.common.id);
    }
  }
}

}  // namespace

FingerprintDatabase::FingerprintDatabase(const RuleFilter* ruleFilter)
    : ruleFilter_(ExpectsNotNull(ruleFilter, __FILE__, __LINE__)) {}

void FingerprintDatabase::AddRule(const FingerprintRule& rule) {
  const CommonRule& common = rule.common;
  if (!ruleFilter_->Accepts(common.api_from, common.api_to, common.areas)) {
    return;
  }
  if (ids_.contains(common.id)) {
    ThrowAssetException("Invalid fingerprint rules file format. Rule id \"{}\" already exist",
                        common.id);
  }
  const auto bucket = buckets_.lower_bound(rule.key);
  const bool bucketExists = bucket != buckets_.end() && bucket->first == rule.key;
  if (bucketExists) {
    ThrowOnDuplicate(bucket->second, rule);
  }

  FingerprintRule copy(rule);
  ids_.insert(common.id);
  try {  // only allocation can fail here
    if (bucketExists) {
      bucket->second.push_back(std::move(copy));
    } else {
      RuleList rules;
      rules.push_back(std::move(copy));
      buckets_.emplace_hint(bucket, rule.key, std::move(rules));
    }
  } catch (...) {
    ids_.erase(common.id);
    throw;
  }
}

void FingerprintDatabase::Compile() noexcept {
  compiled_ = !buckets_.empty();
}

const FingerprintDatabase::RuleList* FingerprintDatabase::FindBucket(
    FingerprintKey key) const noexcept {
  const auto bucket = buckets_.find(key);
  return bucket == buckets_.end() ? nullptr : &bucket->second;
}

}  // namespace asset_discovery

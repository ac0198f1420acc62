// What makes two asset rules duplicates, and a hash that agrees with it.
#include <boost/container_hash/hash.hpp>
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>

#include "asset/asset_rules.h"

namespace asset_discovery {

namespace {

template <typename T>
void Mix(std::size_t& seed, const T& value) {
  boost::hash_combine(seed, value);
}

// Presence is mixed in ahead of the value, so an empty optional and one that holds zero feed
// different sequences into the seed.
template <typename T>
void MixOptional(std::size_t& seed, const std::optional<T>& value) {
  Mix(seed, value.has_value());
  if (value) {
    Mix(seed, *value);
  }
}

// The size goes in first to mark where one range ends and the next begins: source ports {80} with
// no destination ports mix 1, 80, 0, while the reverse mixes 0, 1, 80.
template <typename Range>
void MixRange(std::size_t& seed, const Range& range) {
  Mix(seed, range.size());
  for (const auto& element : range) {
    Mix(seed, element);
  }
}

void MixHost(std::size_t& seed, const AssetHost& host) {
  Mix(seed, static_cast<uint32_t>(host.router));
  Mix(seed, static_cast<uint32_t>(host.key));
  Mix(seed, static_cast<uint32_t>(host.role));
  MixOptional(seed, host.type);
  MixOptional(seed, host.vendor);
}

// Patterns are equal by options and expression text, whichever compiled copy holds them.
void MixValue(std::size_t& seed, const AttributeValue& value) {
  // The index keeps the alternatives apart: a protocol id of 5 and a description id of 5 differ
  // here although their numbers agree.
  Mix(seed, value.index());
  if (const auto* protocolId = std::get_if<int32_t>(&value)) {
    Mix(seed, *protocolId);
  } else if (const auto* descriptionId = std::get_if<uint32_t>(&value)) {
    Mix(seed, *descriptionId);
  } else if (const auto& pattern = std::get<AttributePattern>(value); pattern.Shared()) {
    Mix(seed, static_cast<unsigned int>(pattern->flags()));
    Mix(seed, std::string_view(pattern->begin(), pattern->size()));
  }
}

// The mask does not count. Post-processors count only as present or not: equality goes by the
// function's table name, which is not to be had here.
void MixAttribute(std::size_t& seed, const AssetAttribute& attribute) {
  Mix(seed, static_cast<uint32_t>(attribute.type));
  Mix(seed, attribute.key);
  MixOptional(seed, attribute.param_loc);
  Mix(seed, static_cast<bool>(attribute.post_processor));
  MixValue(seed, attribute.value);
}

}  // namespace

bool IsSameAssetRuleContent(const AssetRule& a, const AssetRule& b) {
  // The size check also guards the loop below, which advances both iterators but tests only the
  // left one for its end.
  if (a.protocols != b.protocols || a.prefilters.size() != b.prefilters.size()) {
    return false;
  }
  // Both sets are sorted by flags and then pattern, so comparing position by position ignores the
  // order in which the entries were added.
  for (auto left = a.prefilters.begin(), right = b.prefilters.begin(); left != a.prefilters.end();
       ++left, ++right) {
    if (left->flags != right->flags || left->pattern != right->pattern) {
      return false;
    }
  }
  return IsSameRuleContent(a.common, b.common);
}

// Whatever is mixed in here must also be compared by IsSameAssetRuleContent; an extra field would
// let equal rules hash differently and so escape a hash lookup for duplicates.
std::size_t HashAssetRuleContent(const AssetRule& rule) {
  std::size_t seed = 0;
  Mix(seed, rule.protocols.size());
  for (const ProtocolLayer layer : rule.protocols) {
    Mix(seed, static_cast<uint16_t>(layer));
  }
  Mix(seed, rule.prefilters.size());
  for (const PrefilterEntry& entry : rule.prefilters) {
    Mix(seed, entry.flags);
    Mix(seed, entry.pattern);
  }
  const CommonRule& common = rule.common;
  MixHost(seed, common.host);
  MixRange(seed, common.src_ports);
  MixRange(seed, common.dst_ports);
  Mix(seed, common.attributes.size());
  for (const AssetAttribute& attribute : common.attributes) {
    MixAttribute(seed, attribute);
  }
  Mix(seed, common.version);
  return seed;
}

}  // namespace asset_discovery

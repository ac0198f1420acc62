/*
 * Compiles patterns into shared read-only regexes and keeps a rule's attributes sorted, which lets
 * Insert find both the place and a possible duplicate with one binary search.
 */
#include "rules/asset_attribute.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace asset_discovery {

AttributePattern AttributePattern::Compile(std::string_view expression,
                                           boost::regex::flag_type options) {
  return AttributePattern(std::make_shared<const AttributeRegex>(
      expression.data(), expression.data() + expression.size(), options));
}

bool AssetAttributeList::Insert(AssetAttribute attribute) {
  const auto place = std::lower_bound(
      entries_.begin(), entries_.end(), attribute,
      [](const AssetAttribute& entry, const AssetAttribute& added) { return entry < added; });
  // `place` is the first entry not less than `attribute`, so the two are equal exactly when
  // `attribute` is not less either.
  if (place != entries_.end() && !(attribute < *place)) {
    return false;
  }
  entries_.insert(place, std::move(attribute));
  return true;
}

void AssetAttributeList::ReplaceValue(std::size_t position, AttributeValue value) {
  entries_.at(position).value = std::move(value);
}

}  // namespace asset_discovery

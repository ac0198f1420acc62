#pragma once

#include <boost/regex.hpp>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "postprocess/post_processor.h"
#include "rules/attribute_regex.h"
#include "rules/rule_vocabulary.h"

namespace asset_discovery {

// How the host treats a reported attribute: a set of the kMask* bits, passed to the host as is.
using AttributeMask = uint8_t;
inline constexpr AttributeMask kMaskSendToServer = 1;
inline constexpr AttributeMask kMaskAddToDevice = 2;
inline constexpr AttributeMask kMaskUserVisible = 4;
inline constexpr AttributeMask kMaskSensitiveData = 8;
inline constexpr AttributeMask kDefaultAttributeMask =
    kMaskSendToServer | kMaskAddToDevice | kMaskUserVisible;

// How rule files' patterns are compiled: Perl syntax, case-insensitive, "." also matches line
// feeds whatever match flags a search passes.
inline constexpr boost::regex::flag_type kAttributePatternOptions =
    boost::regex::perl | boost::regex::icase | boost::regex::mod_s;

// A compiled pattern whose capture groups give an attribute's value. Copies share one compiled
// form, which is never changed and may be searched from several threads at once. Two patterns
// are equal when compiled with the same options from the same expression text; they order by
// options, then by text.
class AttributePattern {
 public:
  // Throws boost::regex_error when `expression` does not compile.
  static AttributePattern Compile(std::string_view expression,
                                  boost::regex::flag_type options = kAttributePatternOptions);

  const AttributeRegex& operator*() const { return *regex_; }
  const AttributeRegex* operator->() const { return regex_.get(); }
  const std::shared_ptr<const AttributeRegex>& Shared() const { return regex_; }

  friend bool operator==(const AttributePattern& a, const AttributePattern& b);
  friend std::strong_ordering operator<=>(const AttributePattern& a, const AttributePattern& b);

 private:
  explicit AttributePattern(std::shared_ptr<const AttributeRegex> regex)
      : regex_(std::move(regex)) {}

  std::shared_ptr<const AttributeRegex> regex_;  // null only once moved from
};

// What an attribute reports: a protocol-stack id (protocol rules), the localization id of a fixed
// description, or a pattern. Alternatives order by index first, ids as numbers of their own type.
using AttributeValue = std::variant<int32_t, uint32_t, AttributePattern>;

// One "asset" map of a rule.
struct AssetAttribute {
  AssetType type = AssetType::kNone;
  uint32_t key = 0;                   // localization id of the attribute's key text
  std::optional<uint32_t> param_loc;  // localization id of a text template
  PostProcessor post_processor;       // empty or a function of PostProcessorTable()
  AttributeValue value;               // a new attribute holds protocol id 0
  AttributeMask mask = kDefaultAttributeMask;

  // Everything but the mask counts, in field order. Post-processors are equal when both are empty
  // or hold the same table function; empty orders first, table functions by their table name.
  friend bool operator==(const AssetAttribute& a, const AssetAttribute& b);
  friend std::weak_ordering operator<=>(const AssetAttribute& a, const AssetAttribute& b);
};

// The attributes of a rule in ascending order, without two equal ones (see AssetAttribute).
class AssetAttributeList {
 public:
  using const_iterator = std::vector<AssetAttribute>::const_iterator;

  // Puts `attribute` at its ordered place. When an equal attribute is present (whatever its
  // mask) the list keeps that one and `attribute` is dropped; returns whether it was inserted.
  bool Insert(AssetAttribute attribute);

  // Replaces the value of the attribute at `position` in place, leaving it where it stands even
  // when the new value orders elsewhere (protocol rules, once read). Insert after that may place
  // new attributes wrongly. Throws std::out_of_range for a position past the end.
  void ReplaceValue(std::size_t position, AttributeValue value);

  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const AssetAttribute& operator[](std::size_t position) const { return entries_[position]; }

  // Attribute by attribute in list order; a proper prefix orders first.
  friend bool operator==(const AssetAttributeList& a, const AssetAttributeList& b);
  friend std::weak_ordering operator<=>(const AssetAttributeList& a, const AssetAttributeList& b);

 private:
  std::vector<AssetAttribute> entries_;
};

}  // namespace asset_discovery

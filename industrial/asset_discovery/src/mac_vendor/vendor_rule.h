#pragma once

#include <boost/container/flat_set.hpp>
#include <cstdint>
#include <string>
#include <utility>

#include "rules/common_rule.h"

namespace asset_discovery {

// One MAC address prefix of a vendor rule.
struct MacPrefixEntry {
  uint64_t value = 0;   // the hexadecimal digits read as one number, below 2^48
  uint64_t digits = 0;  // 1 to 12; a prefix need not end on a byte boundary
  std::string text;     // the list element as written, blanks and colons included
};

// Orders prefix entries by value alone; also finds an entry by its value.
struct MacPrefixValueLess {
  using is_transparent = void;

  bool operator()(const MacPrefixEntry& a, const MacPrefixEntry& b) const {
    return a.value < b.value;
  }
  bool operator()(const MacPrefixEntry& a, uint64_t b) const { return a.value < b; }
  bool operator()(uint64_t a, const MacPrefixEntry& b) const { return a < b.value; }
};

// The prefixes of one vendor rule: ascending and unique by value, whatever the digit counts.
using VendorTable = boost::container::flat_set<MacPrefixEntry, MacPrefixValueLess>;

// A rule of kind "vendor_rule": the host vendor (in `common`) that owns every MAC address that
// starts with one of `macPrefixes`. The table may be empty when every text of the rule was
// refused.
struct VendorRule {
  VendorRule(CommonRule commonPart, VendorTable prefixes)
      : common(std::move(commonPart)), macPrefixes(std::move(prefixes)) {}

  CommonRule common;
  VendorTable macPrefixes;
};

}  // namespace asset_discovery

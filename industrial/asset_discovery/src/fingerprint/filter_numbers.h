#pragma once

#include <cstddef>
#include <string_view>

namespace asset_discovery::FingerprintRules {

// A number of a rule file as the filter language must read it. Rule files write decimal digits,
// while the filter language reads a leading zero as the start of an octal number ("010" is 8,
// "08" does not compile): the digits without their leading zeros, "0" when all are zeros.
// `digits` holds decimal digits only; the entry expressions that cut it out see to that.
inline std::string_view DecimalNumberText(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) {
    return digits.empty() ? digits : digits.substr(digits.size() - 1);
  }
  return digits.substr(first);
}

}  // namespace asset_discovery::FingerprintRules

/*
 * Builds, copies and moves fingerprint rules while keeping a compiled program with a single owner:
 * a copy compiles the filter text anew, which is slow and may throw, whereas a move hands the
 * program over and cannot fail.
 */
#include "fingerprint/fingerprint_rule.h"

#include <type_traits>
#include <utility>

#include "common/asset_exception.h"

namespace asset_discovery {

// Containers of rules must move them, never copy them: a copy compiles the filter again.
static_assert(std::is_nothrow_move_constructible_v<CommonRule>);
static_assert(std::is_nothrow_move_assignable_v<CommonRule>);

FingerprintRule::FingerprintRule(CommonRule ruleCommon, std::string ruleFilterText,
                                 FingerprintKey ruleKey, BpfProgram ruleProgram,
                                 uint8_t ruleTcpDataOffset) noexcept
    : common(std::move(ruleCommon)),
      filterText(std::move(ruleFilterText)),
      key(ruleKey),
      program(std::move(ruleProgram)),
      tcpDataOffset(ruleTcpDataOffset) {}

FingerprintRule::FingerprintRule(const FingerprintRule& other)
    : common(other.common),
      filterText(other.filterText),
      key(other.key),
      tcpDataOffset(other.tcpDataOffset) {
  // The program is tested as well as the text: a moved-from rule has an empty program but may
  // still hold text, and a copy of it must stay without a program too.
  if (filterText.empty() || other.program.empty()) {
    return;
  }
  if (!FingerprintRules::CompileBpf(filterText, program)) {
    throw AssetException("Invalid fingerprint rule format. Unable to compile bpf-filter");
  }
}

FingerprintRule& FingerprintRule::operator=(const FingerprintRule& other) {
  // The work that can throw happens in the temporary; the noexcept move assignment then takes it
  // over, so a failed compile never reaches *this.
  if (this != &other) {
    *this = FingerprintRule(other);
  }
  return *this;
}

FingerprintRule::FingerprintRule(FingerprintRule&& other) noexcept
    : common(std::move(other.common)),
      filterText(std::move(other.filterText)),
      key(std::exchange(other.key, FingerprintKey())),
      program(std::move(other.program)),
      tcpDataOffset(other.tcpDataOffset) {}

FingerprintRule& FingerprintRule::operator=(FingerprintRule&& other) noexcept {
  // A self-move could leave the strings in an unspecified state.
  if (this != &other) {
    common = std::move(other.common);
    filterText = std::move(other.filterText);
    key = std::exchange(other.key, FingerprintKey());
    program = std::move(other.program);
    tcpDataOffset = other.tcpDataOffset;
  }
  return *this;
}

}  // namespace asset_discovery

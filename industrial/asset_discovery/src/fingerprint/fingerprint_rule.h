#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "fingerprint/bpf_compiler.h"
#include "rules/common_rule.h"

namespace asset_discovery {

// The flag class of a fingerprint rule and of a packet: the IP flag mask (kIpFlag* bits) in bits
// 24 to 31, the TCP flag byte (kTcpFlag* bits) in bits 16 to 23 and 1 in bits 8 to 15 when the
// segment has TCP options. A rule is tried only on packets of exactly its key.
class FingerprintKey {
 public:
  constexpr FingerprintKey() noexcept = default;  // 0: no flags, no options
  constexpr FingerprintKey(uint8_t ipFlagMask, uint8_t tcpFlagMask, bool hasTcpOptions) noexcept
      : value_(((uint32_t{ipFlagMask} << 24) + (uint32_t{tcpFlagMask} << 16)) |
               (uint32_t{hasTcpOptions} << 8)) {}

  constexpr uint32_t value() const noexcept { return value_; }

  friend constexpr auto operator<=>(FingerprintKey, FingerprintKey) noexcept = default;

 private:
  uint32_t value_ = 0;
};

// One fingerprint rule: its common part, the complete BPF filter expression, its key, the
// program compiled from the expression, which the rule owns alone, and the TCP header length
// the expression requires.
struct FingerprintRule {
  FingerprintRule(CommonRule ruleCommon, std::string ruleFilterText, FingerprintKey ruleKey,
                  BpfProgram ruleProgram, uint8_t ruleTcpDataOffset = 0) noexcept;

  // Copies compile filterText again into a program of their own (a source without a program
  // gives a copy without one). Throws AssetException "Invalid fingerprint rule format. Unable to
  // compile bpf-filter" when the text no longer compiles; assignment then leaves *this as it was.
  FingerprintRule(const FingerprintRule& other);
  FingerprintRule& operator=(const FingerprintRule& other);
  // Takes every field; the source keeps key 0 and an empty program, so it frees nothing.
  FingerprintRule(FingerprintRule&& other) noexcept;
  FingerprintRule& operator=(FingerprintRule&& other) noexcept;
  ~FingerprintRule() = default;

  CommonRule common;
  std::string filterText;
  FingerprintKey key;
  BpfProgram program;
  // The TCP data offset (header length in 32-bit words) of every frame the program accepts; 0
  // when the rule fixes none.
  uint8_t tcpDataOffset = 0;
};

}  // namespace asset_discovery

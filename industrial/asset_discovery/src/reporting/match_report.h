#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reporting/scanner_context.h"
#include "rules/asset_attribute.h"
#include "rules/asset_host.h"
#include "rules/common_rule.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery {

// Localization ids of the two attributes that follow OnHost in a host header.
inline constexpr uint32_t kHostTypeKeyId = 1;    // "HostType_Key"
inline constexpr uint32_t kHostVendorKeyId = 3;  // "HostVendor_Key"

// One report of a rule hit to the host's callback: the host header goes out once, before the
// first attribute, and with "verboseOutput" every call is traced just before it is made. A local
// value of one report; it refers to the rule, the callback and the context, which must outlive it.
class MatchReport {
 public:
  // `timestampUs` is the packet time in microseconds; `callback` is not owned.
  MatchReport(const CommonRule& rule, uint64_t timestampUs, api8::IScannerCallback* callback,
              const ScannerContext& context);

  // OnHost with the rule's confidence, host key, role and router flag, then the host's type and
  // vendor (when the rule has them) as localized attributes with the default mask. Only once.
  void EnsureHeader();

  // Each of these sends the header first, traces, then makes the callback call of its name.
  void OnLocalizedAttribute(uint32_t key, uint32_t value, AttributeMask mask);
  void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                      const std::vector<std::string_view>& params,
                                      AttributeMask mask);
  void OnStringAttribute(uint32_t key, std::string_view text, AttributeMask mask);
  void OnProtocolStack(int32_t protocolId);

  // The per-call trace lines, at the debug level. Nothing is looked up or asked unless
  // "verboseOutput" is on; a key or value id missing from the localization index leaves the line
  // out; the tracer is asked before anything is formatted.
  void TraceLocalizedAttribute(uint32_t key, uint32_t value, AttributeMask mask) const;
  void TraceLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                         const std::vector<std::string_view>& params,
                                         AttributeMask mask) const;
  void TraceStringAttribute(uint32_t key, std::string_view text, AttributeMask mask) const;
  void TraceProtocolStack(int32_t protocolId) const;

  // The warning line of a hit given up because of `failure`, whatever "verboseOutput" says.
  void TraceAbandoned(std::string_view failure) const;

 private:
  // The key text of `id`, or null when the index lacks it (or there is no index).
  const std::string* FindKeyText(uint32_t id) const;

  bool headerSent_ = false;
  uint32_t confidence_;
  const AssetHost* host_;
  uint32_t ruleId_;
  uint64_t seconds_;
  uint64_t microseconds_;
  api8::IScannerCallback* callback_;
  const ScannerContext* context_;
};

}  // namespace asset_discovery

/*
 * Turns the attributes of one rule hit into callback calls and, when verbose output is on,
 * matching trace lines. The four attribute methods share one sequence: EnsureHeader, then the
 * trace helper, then the callback. The trace helpers resolve ids to readable keys through
 * FindKeyText, and a failed lookup costs only the trace line, since the callback call is made
 * either way. After construction headerSent_ is the only state that changes, which is why the
 * trace methods can be const.
 */
#include "reporting/match_report.h"

#include <fmt/format.h>

#include "common/trace_levels.h"
#include "common/trace_message.h"
#include "localization/localization_index.h"

namespace asset_discovery {

namespace {

constexpr uint64_t kMicrosecondsPerSecond = 1000000;

}  // namespace

// The packet time is split once here for the trace lines: 3,500,000 microseconds become 3 seconds
// and 500,000 microseconds.
MatchReport::MatchReport(const CommonRule& rule, uint64_t timestampUs,
                         api8::IScannerCallback* callback, const ScannerContext& context)
    : confidence_(rule.confidence),
      host_(&rule.host),
      ruleId_(rule.id),
      seconds_(timestampUs / kMicrosecondsPerSecond),
      microseconds_(timestampUs % kMicrosecondsPerSecond),
      callback_(callback),
      context_(&context) {}

void MatchReport::EnsureHeader() {
  if (headerSent_) {
    return;
  }
  // The flag is still false while OnHost runs, so if OnHost throws, the header does not count as
  // sent.
  callback_->OnHost(confidence_, static_cast<uint32_t>(host_->key),
                    static_cast<uint32_t>(host_->role), static_cast<uint32_t>(host_->router));
  // Set before the type and vendor go out: they are reported like any attribute and must not
  // send the header again.
  headerSent_ = true;
  // A host with neither type nor vendor yields OnHost alone. Going through OnLocalizedAttribute
  // gives both values their trace lines too; the nested EnsureHeader returns at once.
  if (host_->type) {
    OnLocalizedAttribute(kHostTypeKeyId, *host_->type, kDefaultAttributeMask);
  }
  if (host_->vendor) {
    OnLocalizedAttribute(kHostVendorKeyId, *host_->vendor, kDefaultAttributeMask);
  }
}

void MatchReport::OnLocalizedAttribute(uint32_t key, uint32_t value, AttributeMask mask) {
  EnsureHeader();
  // Tracing comes first, so a callback that throws still leaves a line naming the call that was
  // being made.
  TraceLocalizedAttribute(key, value, mask);
  callback_->OnLocalizedAttribute(key, value, mask);
}

void MatchReport::OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                                 const std::vector<std::string_view>& params,
                                                 AttributeMask mask) {
  EnsureHeader();
  TraceLocalizedAttributeWithParams(key, value, params, mask);
  // The views in params point into the caller's buffer, which ScannerBase clears and refills for
  // the next match, so they hold good only during this call.
  callback_->OnLocalizedAttributeWithParams(key, value, params, mask);
}

void MatchReport::OnStringAttribute(uint32_t key, std::string_view text, AttributeMask mask) {
  EnsureHeader();
  TraceStringAttribute(key, text, mask);
  // As with params, text views a buffer that ScannerBase reuses for the next capture group.
  callback_->OnStringAttribute(key, text, mask);
}

void MatchReport::OnProtocolStack(int32_t protocolId) {
  EnsureHeader();
  TraceProtocolStack(protocolId);
  // The callback takes the id unsigned while the trace prints it signed: -1 is traced as -1 and
  // passed as 4294967295.
  callback_->OnProtocolStack(static_cast<uint32_t>(protocolId));
}

void MatchReport::TraceLocalizedAttribute(uint32_t key, uint32_t value, AttributeMask mask) const {
  if (!context_->verboseOutput) {
    return;
  }
  const std::string* keyText = FindKeyText(key);
  const std::string* valueText = FindKeyText(value);
  // Both ids must resolve, because the line prints key texts and has no numeric fallback.
  if (keyText == nullptr || valueText == nullptr) {
    return;
  }
  TraceFormat(context_->tracer, kTraceDebug, kAssetDiscoveryPrefix,
              "Packet with time  {}.{} matches rules with id {} and attribute "
              "OnLocalizedAttribute(key: {}, value: {}, mask: {})",
              seconds_, microseconds_, ruleId_, *keyText, *valueText, unsigned{mask});
}

void MatchReport::TraceLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                                    const std::vector<std::string_view>& params,
                                                    AttributeMask mask) const {
  if (!context_->verboseOutput) {
    return;
  }
  const std::string* keyText = FindKeyText(key);
  const std::string* valueText = FindKeyText(value);
  if (keyText == nullptr || valueText == nullptr) {
    return;
  }
  TraceFormat(context_->tracer, kTraceDebug, kAssetDiscoveryPrefix,
              "Packet with time  {}.{} matches rules with id {} and attribute "
              "OnLocalizedAttributeWithParams(key: {}, value: {}, params: {}, mask: {})",
              seconds_, microseconds_, ruleId_, *keyText, *valueText, fmt::join(params, ","),
              unsigned{mask});
}

void MatchReport::TraceStringAttribute(uint32_t key, std::string_view text,
                                       AttributeMask mask) const {
  if (!context_->verboseOutput) {
    return;
  }
  const std::string* keyText = FindKeyText(key);
  // Only the key is an id here; the value is text already and is printed as it stands.
  if (keyText == nullptr) {
    return;
  }
  TraceFormat(context_->tracer, kTraceDebug, kAssetDiscoveryPrefix,
              "Packet with time {}.{} matches rules with id {} and attribute "
              "OnStringAttribute(key: {},  attr: {}, mask: {}) ",
              seconds_, microseconds_, ruleId_, *keyText, text, unsigned{mask});
}

void MatchReport::TraceProtocolStack(int32_t protocolId) const {
  if (!context_->verboseOutput) {
    return;
  }
  // No id needs resolving, so this line appears even without a localization index.
  TraceFormat(context_->tracer, kTraceDebug, kAssetDiscoveryPrefix,
              "Packet with time {}.{} matches rules with id {} and attribute "
              "OnProtocolStack(proto: {})",
              seconds_, microseconds_, ruleId_, protocolId);
}

// Sends no header: a hit that fails before its first attribute leaves the callback with no call at
// all, only this warning.
void MatchReport::TraceAbandoned(std::string_view failure) const {
  TraceFormat(context_->tracer, kTraceWarning, kAssetDiscoveryPrefix,
              "Unable to report rule id \"{}\" for packet with time {}.{}. {}", ruleId_, seconds_,
              microseconds_, failure);
}

const std::string* MatchReport::FindKeyText(uint32_t id) const {
  if (context_->localizationIndex == nullptr) {
    return nullptr;
  }
  const LocalizationEntry* entry = context_->localizationIndex->FindId(id);
  // Points into the index's own entry rather than at a copy, so the result must not be kept beyond
  // that entry's life.
  return entry == nullptr ? nullptr : &entry->key;
}

}  // namespace asset_discovery

#include "reporting/scanner_base.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <variant>

#include "common/precondition.h"
#include "reporting/budgeted_search.h"
#include "reporting/samplers.h"

namespace asset_discovery {

namespace {

const ScannerContext& CheckedContext(const ScannerContext& context) {
  Expects(context.lastMatch != nullptr, "asset_discovery/src/scanner", 16);
  return context;
}

// The text of group `group`; empty when the group took no part in the match.
std::string_view GroupText(const BudgetedMatch& match, std::size_t group) {
  const BudgetedMatch::value_type& sub = match[static_cast<int>(group)];
  if (!sub.matched) {
    return {};
  }
  return {sub.first.base(), static_cast<std::size_t>(sub.second.base() - sub.first.base())};
}

// Raised where the packet made the engine's own work on a hit fail (a pattern search or a
// post-processor), so that the hit alone is given up. Thrown and caught inside ReportRuleMatch:
// host code never runs between the two, so the host's own exceptions are never taken for it.
class AbandonedHit : public std::runtime_error {
 public:
  explicit AbandonedHit(const std::string& reason) : std::runtime_error(reason) {}
};

template <typename Search>
bool GuardedSearch(Search search) {
  try {
    return search();
  } catch (const std::exception& error) {
    throw AbandonedHit(std::string("Pattern search failed: ") + error.what());
  }
}

}  // namespace

ScannerBase::ScannerBase(api8::IScannerCallback* callback, const ScannerContext& context)
    : callback(callback), context(CheckedContext(context)) {}

bool ScannerBase::ReportRuleMatch(const PacketPayload& payload, const CommonRule& rule) {
  StoreLastMatch(rule);
  RuleHitSample sample(context.ruleProfiler);
  MatchReport report(rule, payload.timestampUs, callback, context);
  try {
    for (const AssetAttribute& attribute : rule.attributes) {
      ReportAttribute(report, attribute, payload);
    }
  } catch (const AbandonedHit& abandoned) {
    report.TraceAbandoned(abandoned.what());
    return false;
  }
  sample.Finish(rule.id);
  return true;
}

void ScannerBase::ReportVendorMatch(const CommonRule& rule, uint64_t timestampUs) {
  StoreLastMatch(rule);
  MatchReport report(rule, timestampUs, callback, context);
  report.EnsureHeader();
}

void ScannerBase::ReportVendorAttributes(const CommonRule& rule, uint64_t timestampUs) {
  StoreLastMatch(rule);
  RuleHitSample sample(context.ruleProfiler);
  MatchReport report(rule, timestampUs, callback, context);
  for (const AssetAttribute& attribute : rule.attributes) {
    if (const auto* description = std::get_if<uint32_t>(&attribute.value)) {
      report.OnLocalizedAttribute(attribute.key, *description, attribute.mask);
    }
  }
  sample.Finish(rule.id);
}

void ScannerBase::PostProcessValue(const AssetAttribute& attribute, std::string& out,
                                   std::string_view captured) {
  if (!attribute.post_processor) {
    out.append(captured);
    return;
  }
  postProcessBuffer.assign(captured);
  try {
    attribute.post_processor(postProcessBuffer);
  } catch (const std::exception& error) {
    throw AbandonedHit(std::string("Post-processor failed: ") + error.what());
  }
  out.append(postProcessBuffer);
}

void ScannerBase::StoreLastMatch(const CommonRule& rule) {
  *context.lastMatch = rule.id;
}

void ScannerBase::ReportAttribute(MatchReport& report, const AssetAttribute& attribute,
                                  const PacketPayload& payload) {
  if (const auto* protocolId = std::get_if<int32_t>(&attribute.value)) {
    report.OnProtocolStack(*protocolId);
  } else if (const auto* description = std::get_if<uint32_t>(&attribute.value)) {
    report.OnLocalizedAttribute(attribute.key, *description, attribute.mask);
  } else {
    ReportPatternMatches(report, attribute, *std::get<AttributePattern>(attribute.value), payload);
  }
}

void ScannerBase::ReportPatternMatches(MatchReport& report, const AssetAttribute& attribute,
                                       const AttributeRegex& pattern,
                                       const PacketPayload& payload) {
  const char* begin = reinterpret_cast<const char*>(payload.data);
  const char* end = begin + payload.size;
  for (bool found = FindFirstMatch(pattern, begin, end); found;
       found = FindNextMatch(pattern, begin, end)) {
    if (pattern.mark_count() == 0) {
      return;
    }
    if (attribute.param_loc) {
      ReportGroupsWithParams(report, attribute, *attribute.param_loc);
    } else {
      ReportGroups(report, attribute);
    }
  }
}

void ScannerBase::ReportGroups(MatchReport& report, const AssetAttribute& attribute) {
  for (std::size_t group = 1; group < match_.size(); ++group) {
    workText.clear();
    PostProcessValue(attribute, workText, GroupText(match_, group));
    report.OnStringAttribute(attribute.key, workText, attribute.mask);
  }
}

void ScannerBase::ReportGroupsWithParams(MatchReport& report, const AssetAttribute& attribute,
                                         uint32_t paramLoc) {
  workText.clear();
  paramLengths.clear();
  for (std::size_t group = 1; group < match_.size(); ++group) {
    const std::size_t before = workText.size();
    PostProcessValue(attribute, workText, GroupText(match_, group));
    paramLengths.push_back(workText.size() - before);
  }
  // The views are taken only now: appending may have moved workText's characters.
  params.clear();
  std::size_t offset = 0;
  for (const std::size_t length : paramLengths) {
    params.emplace_back(workText.data() + offset, length);
    offset += length;
  }
  report.OnLocalizedAttributeWithParams(attribute.key, paramLoc, params, attribute.mask);
}

bool ScannerBase::FindFirstMatch(const AttributeRegex& pattern, const char* begin,
                                 const char* end) {
  return GuardedSearch([&] {
    return BudgetedSearch(begin, end, match_, pattern, boost::match_default, begin,
                          *context.patternBudget);
  });
}

// The iterator's step: search on from where the last match ended, with the start of the payload
// kept as the backstop that lookbehinds and word or line boundaries may look back to, and after
// an empty match forbid an empty match at that same place.
bool ScannerBase::FindNextMatch(const AttributeRegex& pattern, const char* begin, const char* end) {
  const BudgetedMatch::value_type& whole = match_[0];
  const char* start = whole.second.base();
  boost::match_flag_type flags = boost::match_default;
  if (start == whole.first.base()) {
    flags |= boost::regex_constants::match_not_initial_null;
  }
  return GuardedSearch([&] {
    return BudgetedSearch(start, end, match_, pattern, flags, begin, *context.patternBudget);
  });
}

}  // namespace asset_discovery

#pragma once

#include <boost/regex.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "reporting/budgeted_search.h"
#include "reporting/match_report.h"
#include "reporting/packet_payload.h"
#include "reporting/scanner_context.h"
#include "rules/asset_attribute.h"
#include "rules/common_rule.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"

namespace asset_discovery {

// What every sub-scanner holds (by value) to report its rule hits to the host. The buffers are
// scratch space kept from hit to hit: they are emptied, never freed, so that once they have grown
// to the largest values seen, a steady stream of hits allocates nothing for them. One thread at a
// time.
class ScannerBase {
 public:
  // Copies `context`. `callback` is not owned and is not checked. Throws PreconditionFailure
  // when the context holds no LastMatchRecord.
  ScannerBase(api8::IScannerCallback* callback, const ScannerContext& context);

  // Reports a hit of `rule` on `payload` (asset and fingerprint scanners): records the rule id as
  // the last match, then the rule's attributes in list order: a protocol id by OnProtocolStack, a
  // description by OnLocalizedAttribute, a pattern once per match in the payload, by one
  // OnStringAttribute per capture group or, with a param_loc, one OnLocalizedAttributeWithParams
  // per match. The host header precedes the first call; nothing reported means no header.
  // Counts the hit in the rule profiler. Returns false when the packet made the hit fail: a
  // pattern search failed (Boost.Regex's complexity or memory limits, or any other error of the
  // search) or a post-processor threw. Such a hit is abandoned where it failed and traced at the
  // warning level; what it reported before stays reported, and it is not counted. An exception of
  // the callback or the tracer leaves at once: the last match stays recorded, the hit is not
  // counted.
  bool ReportRuleMatch(const PacketPayload& payload, const CommonRule& rule);

  // The first of a vendor hit's two reports: records the last match and sends the host header,
  // whatever the rule's attributes. Not counted.
  void ReportVendorMatch(const CommonRule& rule, uint64_t timestampUs);

  // The second of a vendor hit's two reports: records the last match, sends the header again
  // followed by the rule's description attributes in list order (the other attributes are
  // passed over; none at all means no call), and counts the hit.
  void ReportVendorAttributes(const CommonRule& rule, uint64_t timestampUs);

  std::string workText;                   // the post-processed group values of the current match
  std::string postProcessBuffer;          // one captured text while its post-processor runs
  std::vector<std::string_view> params;   // views into workText, one per group
  std::vector<std::size_t> paramLengths;  // the length of each group's value in workText
  api8::IScannerCallback* callback;
  ScannerContext context;

 private:
  void StoreLastMatch(const CommonRule& rule);
  void ReportAttribute(MatchReport& report, const AssetAttribute& attribute,
                       const PacketPayload& payload);
  void ReportPatternMatches(MatchReport& report, const AssetAttribute& attribute,
                            const AttributeRegex& pattern, const PacketPayload& payload);
  void ReportGroups(MatchReport& report, const AssetAttribute& attribute);
  void ReportGroupsWithParams(MatchReport& report, const AssetAttribute& attribute,
                              uint32_t paramLoc);

  // Appends `captured` to `out`, rewritten by the attribute's post-processor when it has one
  // (run on a copy in postProcessBuffer). `out` must not be postProcessBuffer. A post-processor
  // that throws abandons the hit being reported (see ReportRuleMatch).
  void PostProcessValue(const AssetAttribute& attribute, std::string& out,
                        std::string_view captured);

  // Walks the matches of a pattern exactly as boost::cregex_iterator with the default flags
  // does, but into this one reused match, so that a steady stream of hits allocates nothing. The
  // searches draw on the frame's pattern budget. A search that fails, or finds the budget spent,
  // abandons the hit being reported.
  bool FindFirstMatch(const AttributeRegex& pattern, const char* begin, const char* end);
  bool FindNextMatch(const AttributeRegex& pattern, const char* begin, const char* end);

  BudgetedMatch match_;  // the current match; refers into the payload while a hit is reported
};

}  // namespace asset_discovery

#include "mac_vendor/vendor_database.h"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <ostream>
#include <utility>
#include <vector>

#include "common/asset_exception.h"
#include "common/precondition.h"
#include "common/trace_levels.h"
#include "common/trace_message.h"

namespace asset_discovery {

namespace {

constexpr uint64_t kMacBits = 48;
constexpr uint64_t kMaxDigits = kMacBits / 4;

uint64_t ShiftOf(const MacPrefixEntry& entry) {
  return kMacBits - 4 * entry.digits;
}

// Streams the texts of a prefix table as "a, b, c".
struct PrefixTexts {
  const VendorTable& table;
};

std::ostream& operator<<(std::ostream& out, const PrefixTexts& texts) {
  const char* separator = "";
  for (const MacPrefixEntry& entry : texts.table) {
    out << separator << entry.text;
    separator = ", ";
  }
  return out;
}

// The rule of the first table, by ascending shift, that holds `aligned` (a prefix in the top
// bits of a 48-bit number) cut to its own length: a zero-extended longer prefix, the very same
// prefix, or the longest shorter prefix covering it.
const VendorRule* FindCovering(const VendorDatabase::TablesByShift& tablesByShift,
                               uint64_t aligned) {
  for (const auto& [shift, prefixes] : tablesByShift) {
    const auto found = prefixes.find(aligned >> shift);
    if (found != prefixes.end()) {
      return found->second;
    }
  }
  return nullptr;
}

void TraceInsert(component_framework::ITracer* tracer, uint32_t level, const char* relation,
                 const MacPrefixEntry& entry, const VendorRule& rule, const VendorRule& other) {
  TraceText(tracer, level, "[VendorDatabase] ", "InsertRule", " ", "Mac prefix: \"", entry.text,
            "\" from rule with id {", rule.common.id, "}, with Mac prefix table: ", "[",
            PrefixTexts{rule.macPrefixes}, "]", relation, other.common.id,
            "}, Mac prefix table: ", "[", PrefixTexts{other.macPrefixes}, "]");
}

// Rules of different leads are ordered by their leads alone: they differ in their first prefix
// value, or one of them has none.
uint64_t LeadOf(const VendorRule& rule) {
  return rule.macPrefixes.empty() ? 0 : 1 + rule.macPrefixes.begin()->value;
}

bool HasValidDigits(const VendorRule& rule) {
  return std::all_of(
      rule.macPrefixes.begin(), rule.macPrefixes.end(),
      [](const MacPrefixEntry& entry) { return entry.digits >= 1 && entry.digits <= kMaxDigits; });
}

}  // namespace

bool VendorDatabase::RuleOrder::operator()(const VendorRule& a, const VendorRule& b) const {
  const auto byValues = std::lexicographical_compare_three_way(
      a.macPrefixes.begin(), a.macPrefixes.end(), b.macPrefixes.begin(), b.macPrefixes.end(),
      [](const MacPrefixEntry& x, const MacPrefixEntry& y) { return x.value <=> y.value; });
  if (byValues != 0) {
    return byValues < 0;
  }
  return CompareRuleContent(a.common, b.common) < 0;
}

VendorDatabase::VendorDatabase(component_framework::ITracer* tracer, const SettingsTree& settings,
                               const RuleFilter& ruleFilter)
    : tracer_(tracer), verboseOutput_(settings.GetFlag(kVerboseOutput)), ruleFilter_(&ruleFilter) {}

void VendorDatabase::AddRule(const VendorRule& rule) {
  Add(rule);
}

void VendorDatabase::AddRule(VendorRule&& rule) {
  Add(std::move(rule));
}

template <typename Rule>
void VendorDatabase::Add(Rule&& rule) {
  Expects(HasValidDigits(rule), __FILE__, __LINE__);
  const CommonRule& common = rule.common;
  if (!ruleFilter_->Accepts(common.api_from, common.api_to, common.areas)) {
    return;
  }
  if (!ruleIds_.insert(common.id).second) {
    throw AssetException(
        fmt::format("Unable to add new vendor rule. Rule id \"{}\" already exist", common.id));
  }
  RulesInOrder& sameLead = rulesByLead_[LeadOf(rule)];
  const auto place = sameLead.lower_bound(rule);
  if (place != sameLead.end() && !sameLead.key_comp()(rule, *place)) {
    throw AssetException(fmt::format(
        "Unable to add new vendor rule. Rule with id \"{}\" is identical to existing rule with "
        "id \"{}\"",
        common.id, place->common.id));
  }
  sameLead.emplace_hint(place, std::forward<Rule>(rule));
}

void VendorDatabase::Compile() {
  tables_.clear();
  std::vector<std::pair<uint64_t, const RulesInOrder*>> leads;
  leads.reserve(rulesByLead_.size());
  for (const auto& [lead, rules] : rulesByLead_) {
    leads.emplace_back(lead, &rules);
  }
  std::sort(leads.begin(), leads.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  TablesByShift tablesByShift;
  for (const auto& [lead, rules] : leads) {
    for (const VendorRule& rule : *rules) {
      for (const MacPrefixEntry& entry : rule.macPrefixes) {
        InsertRule(tracer_, verboseOutput_, entry, rule, tablesByShift);
      }
    }
  }
  tables_.reserve(tablesByShift.size());
  for (auto& [shift, prefixes] : tablesByShift) {
    tables_.push_back(MacPrefixTable{.shift = shift, .prefixes = std::move(prefixes)});
  }
}

void VendorDatabase::InsertRule(component_framework::ITracer* tracer, bool verboseOutput,
                                const MacPrefixEntry& entry, const VendorRule& rule,
                                TablesByShift& tablesByShift) {
  const uint64_t shift = ShiftOf(entry);
  const VendorRule* covering = FindCovering(tablesByShift, entry.value << shift);
  const auto [held, inserted] = tablesByShift[shift].try_emplace(entry.value, &rule);
  if (!inserted) {
    // Name the rule that keeps the prefix, not a longer zero-extended prefix found first.
    TraceInsert(tracer, kTraceError, ", already exist for rule with id {", entry, rule,
                *held->second);
  } else if (covering != nullptr && verboseOutput) {
    TraceInsert(tracer, kTraceDebug, ", has included to rule with id {", entry, rule, *covering);
  }
}

}  // namespace asset_discovery

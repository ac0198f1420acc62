// Equality and order of rule content: what makes two rules duplicates of each other.
#include <algorithm>
#include <compare>
#include <string_view>
#include <unordered_map>

#include "rules/asset_attribute.h"
#include "rules/common_rule.h"

namespace asset_discovery {

namespace {

using PostProcessorNames = std::unordered_map<PostProcessFunction, std::string_view>;

// The table name of every post-processing function, so that their order does not depend on
// where the linker put them.
const PostProcessorNames& PostProcessorNamesByFunction() {
  // Built on the first call by inverting PostProcessorTable. The names are views of that table's
  // keys, so the table has to stay alive and unchanged as long as this map is used.
  static const PostProcessorNames names = [] {
    PostProcessorNames byFunction;
    for (const auto& [name, processor] : PostProcessorTable()) {
      // target() gives null for a callable that does not hold a plain function pointer of this
      // type; such an entry gets no name here.
      if (const PostProcessFunction* function = processor.target<PostProcessFunction>()) {
        // emplace keeps the first name met when two names share one function.
        byFunction.emplace(*function, name);
      }
    }
    return byFunction;
  }();
  return names;
}

// Empty orders first; the others by table name. A callable outside the table has the empty name.
std::strong_ordering ComparePostProcessors(const PostProcessor& a, const PostProcessor& b) {
  if (!a || !b) {
    // false orders before true, and two empty ones compare equal.
    return static_cast<bool>(a) <=> static_cast<bool>(b);
  }
  const auto nameOf = [](const PostProcessor& processor) -> std::string_view {
    const PostProcessFunction* function = processor.target<PostProcessFunction>();
    if (function == nullptr) {
      return {};
    }
    const PostProcessorNames& names = PostProcessorNamesByFunction();
    const auto found = names.find(*function);
    return found == names.end() ? std::string_view() : found->second;
  };
  // Two callables without a table name compare equal here, as both names are empty.
  return nameOf(a) <=> nameOf(b);
}

// flat_set brings == and < only.
std::strong_ordering ComparePorts(const PortSet& a, const PortSet& b) {
  return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end());
}

int ToSign(std::weak_ordering order) {
  if (order < 0) {
    return -1;
  }
  return order > 0 ? 1 : 0;
}

// The first differing field decides. Id, confidence, message, areas and API bounds take no part,
// so rules that differ only in those count as duplicates.
std::weak_ordering CompareContent(const CommonRule& a, const CommonRule& b) {
  if (const auto order = a.host <=> b.host; order != 0) {
    return order;
  }
  if (const auto order = ComparePorts(a.src_ports, b.src_ports); order != 0) {
    return order;
  }
  if (const auto order = ComparePorts(a.dst_ports, b.dst_ports); order != 0) {
    return order;
  }
  if (const auto order = a.attributes <=> b.attributes; order != 0) {
    return order;
  }
  return a.version <=> b.version;
}

}  // namespace

bool operator==(const AttributePattern& a, const AttributePattern& b) {
  return (a <=> b) == 0;
}

std::strong_ordering operator<=>(const AttributePattern& a, const AttributePattern& b) {
  // Two empty patterns end here, so the next test meets exactly one empty side and puts it first.
  if (a.regex_ == b.regex_) {
    return std::strong_ordering::equal;
  }
  if (!a.regex_ || !b.regex_) {
    return static_cast<bool>(a.regex_) <=> static_cast<bool>(b.regex_);
  }
  // Flags count as content: the same text compiled with other flags can match differently.
  if (const auto order = a.regex_->flags() <=> b.regex_->flags(); order != 0) {
    return order;
  }
  return a.regex_->str() <=> b.regex_->str();
}

bool operator==(const AssetAttribute& a, const AssetAttribute& b) {
  return (a <=> b) == 0;
}

// The mask is not compared, so attributes that differ only in it are equivalent.
std::weak_ordering operator<=>(const AssetAttribute& a, const AssetAttribute& b) {
  if (const auto order = a.type <=> b.type; order != 0) {
    return order;
  }
  if (const auto order = a.key <=> b.key; order != 0) {
    return order;
  }
  if (const auto order = a.param_loc <=> b.param_loc; order != 0) {
    return order;
  }
  if (const auto order = ComparePostProcessors(a.post_processor, b.post_processor); order != 0) {
    return order;
  }
  return a.value <=> b.value;
}

bool operator==(const AssetAttributeList& a, const AssetAttributeList& b) {
  return a.entries_ == b.entries_;
}

// Compares entries in stored order; a list that is the beginning of a longer one orders first.
std::weak_ordering operator<=>(const AssetAttributeList& a, const AssetAttributeList& b) {
  return std::lexicographical_compare_three_way(a.entries_.begin(), a.entries_.end(),
                                                b.entries_.begin(), b.entries_.end());
}

// Has to test the same fields as CompareContent, or equality and order would disagree about
// duplicates.
bool IsSameRuleContent(const CommonRule& a, const CommonRule& b) {
  return a.host == b.host && a.src_ports == b.src_ports && a.dst_ports == b.dst_ports &&
         a.attributes == b.attributes && a.version == b.version;
}

int CompareRuleContent(const CommonRule& a, const CommonRule& b) {
  return ToSign(CompareContent(a, b));
}

// Strict, so it can serve as the comparator of a sort or an ordered container.
bool IsRuleContentLess(const CommonRule& a, const CommonRule& b) {
  return CompareContent(a, b) < 0;
}

}  // namespace asset_discovery

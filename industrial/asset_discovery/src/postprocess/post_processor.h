#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

namespace asset_discovery {

// Rewrites one captured text in place. The text is a byte string and may hold zero bytes.
using PostProcessFunction = void (*)(std::string& text);

// What an attribute holds: empty when the attribute has no post-processing. Every function of
// the table is a plain PostProcessFunction, so `target<PostProcessFunction>()` tells which one a
// post-processor holds (for comparing attributes).
using PostProcessor = std::function<void(std::string& text)>;

// Hashes names given as any text type, so that lookups take a string_view without a copy.
struct PostProcessorNameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const noexcept {
    return std::hash<std::string_view>{}(name);
  }
};

using PostProcessorMap =
    std::unordered_map<std::string, PostProcessor, PostProcessorNameHash, std::equal_to<>>;

// The named post-processing functions of the rule files; built on first use, never changed.
const PostProcessorMap& PostProcessorTable();

// The names of PostProcessorTable(), in a fixed order that never changes, for callers that pick
// a function by number.
std::span<const std::string_view> PostProcessorNames() noexcept;

}  // namespace asset_discovery

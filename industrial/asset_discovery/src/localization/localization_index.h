#pragma once

#include <boost/iterator/indirect_iterator.hpp>
#include <boost/unordered/unordered_flat_map.hpp>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "shared/pdk_context/adapters/localization_entry.h"

namespace asset_discovery {

// Hashes any text form alike, so lookups by std::string_view need no temporary string.
struct LocalizationTextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// The two-way map between key texts and localization ids. Entries are unique by key and by id,
// and are never changed or removed.
class LocalizationIndex {
  using IdOrder = std::vector<const LocalizationEntry*>;

 public:
  // Iterates in ascending id order.
  using const_iterator = boost::indirect_iterator<IdOrder::const_iterator>;

  // The first id given to a text without a fixed id.
  static constexpr uint32_t kFirstFreeId = 65;

  LocalizationIndex() = default;
  // The lookups point into the entries, which a move leaves in place and a copy would not.
  LocalizationIndex(const LocalizationIndex&) = delete;
  LocalizationIndex& operator=(const LocalizationIndex&) = delete;
  LocalizationIndex(LocalizationIndex&&) = default;
  LocalizationIndex& operator=(LocalizationIndex&&) = default;

  // Null when absent.
  const LocalizationEntry* FindKey(std::string_view key) const;
  const LocalizationEntry* FindId(uint32_t id) const;

  // Inserts only when neither the key nor the id is present. Returns the entry now holding the
  // key or id (the new one, or the one in the way) and whether the entry was inserted.
  std::pair<const LocalizationEntry*, bool> Insert(LocalizationEntry entry);

  // The id a new text receives: one above the largest id, but never below kFirstFreeId.
  uint32_t NextId() const;

  const_iterator begin() const { return const_iterator(byId_.begin()); }
  const_iterator end() const { return const_iterator(byId_.end()); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }

 private:
  uint32_t LowestFreeId() const;
  // The first entry whose id is not below `id`.
  IdOrder::const_iterator LowerBound(uint32_t id) const;
  // Adds `stored`, an entry of entries_, to both lookups; to neither when its key or id is
  // taken, and then returns the entry in the way.
  const LocalizationEntry* Index(const LocalizationEntry& stored);

  std::deque<LocalizationEntry> entries_;  // in insertion order; never move
  // Views of the entries' keys. New texts mostly get the next id, so the id order mostly grows
  // at its end.
  boost::unordered_flat_map<std::string_view, const LocalizationEntry*, LocalizationTextHash>
      byKey_;
  IdOrder byId_;
};

using LocalizationKeyMap =
    std::unordered_map<std::string, uint32_t, LocalizationTextHash, std::equal_to<>>;

// The 37 texts whose ids are fixed (1 to 9 and 17 to 44). Built once, on first use.
const LocalizationKeyMap& LocalizationKeyTable();

// Fills an empty index with every fixed text and its id.
void SeedLocalizationIndex(LocalizationIndex& index);

// The id of `key`, adding it (with its fixed id, else NextId) when the index lacks it. Throws
// AssetException on an empty key; `ruleId` only names the rule in that message.
uint32_t UpdateLocalizationIndex(uint32_t ruleId, std::string_view key, LocalizationIndex& index);

// The key text of `id`, valid as long as the index. Throws AssetException when the index lacks
// the id; `ruleId` only names the rule in that message.
const std::string& GetLocalizationKey(uint32_t ruleId, uint32_t id, const LocalizationIndex& index);

// Adds each text the index lacks, in list order, with the next free id; texts already present
// keep their ids. Empty texts are added like any other.
void AddProductAttributes(LocalizationIndex& index, const std::vector<std::string>& list);

}  // namespace asset_discovery

#include "localization/localization_index.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>

#include "common/asset_exception.h"

namespace asset_discovery {

namespace {

// Below this, "one above the largest id" would land among the reserved ids 45 to 64.
constexpr uint32_t kLowestFollowingId = 64;

}  // namespace

const LocalizationEntry* LocalizationIndex::FindKey(std::string_view key) const {
  const auto found = byKey_.find(key);
  return found == byKey_.end() ? nullptr : found->second;
}

LocalizationIndex::IdOrder::const_iterator LocalizationIndex::LowerBound(uint32_t id) const {
  if (byId_.empty() || byId_.back()->id < id) {
    return byId_.end();
  }
  return std::lower_bound(
      byId_.begin(), byId_.end(), id,
      [](const LocalizationEntry* entry, uint32_t wanted) { return entry->id < wanted; });
}

const LocalizationEntry* LocalizationIndex::FindId(uint32_t id) const {
  const auto found = LowerBound(id);
  return found == byId_.end() || (*found)->id != id ? nullptr : *found;
}

std::pair<const LocalizationEntry*, bool> LocalizationIndex::Insert(LocalizationEntry entry) {
  // Stored first, so that the key view refers to the stored text; taken back when refused.
  const LocalizationEntry& stored = entries_.emplace_back(std::move(entry));
  const LocalizationEntry* inTheWay = nullptr;
  try {
    inTheWay = Index(stored);
  } catch (...) {
    entries_.pop_back();
    throw;
  }
  if (inTheWay != nullptr) {
    entries_.pop_back();
    return {inTheWay, false};
  }
  return {&stored, true};
}

const LocalizationEntry* LocalizationIndex::Index(const LocalizationEntry& stored) {
  const auto [slot, inserted] = byKey_.try_emplace(std::string_view(stored.key), &stored);
  if (!inserted) {
    return slot->second;
  }
  const auto place = LowerBound(stored.id);
  if (place != byId_.end() && (*place)->id == stored.id) {
    byKey_.erase(slot);
    return *place;
  }
  try {
    byId_.insert(place, &stored);
  } catch (...) {
    byKey_.erase(slot);
    throw;
  }
  return nullptr;
}

uint32_t LocalizationIndex::NextId() const {
  if (byId_.empty()) {
    return kFirstFreeId;
  }
  const uint32_t largest = byId_.back()->id;
  if (largest == std::numeric_limits<uint32_t>::max()) {
    return LowestFreeId();
  }
  const uint32_t following = largest + 1;
  return following >= kLowestFollowingId ? following : kFirstFreeId;
}

// Only reached when the largest id is taken, where "one above" would wrap onto ids in use.
uint32_t LocalizationIndex::LowestFreeId() const {
  uint32_t candidate = kFirstFreeId;
  for (auto entry = LowerBound(kFirstFreeId); entry != byId_.end() && (*entry)->id == candidate;
       ++entry) {
    ++candidate;
  }
  return candidate;
}

const LocalizationKeyMap& LocalizationKeyTable() {
  static const LocalizationKeyMap table{
      {"HostType_Key", 1},
      {"AssetKey_Os", 2},
      {"HostVendor_Key", 3},
      {"AssetKey_Model", 4},
      {"AssetKey_HostName", 5},
      {"AssetKey_HardwareVersion", 6},
      {"AssetKey_SoftwareVendor", 7},
      {"AssetKey_SoftwareModel", 8},
      {"AssetKey_SoftwareVersion", 9},
      {"HostType_HmiScada", 17},
      {"HostType_Ied", 18},
      {"HostType_Server", 19},
      {"HostType_Workstation", 20},
      {"HostType_Plc", 21},
      {"HostType_IStation", 22},
      {"HostType_Mobile", 23},
      {"HostType_NetworkDevice", 24},
      {"HostType_Other", 25},
      {"HostType_Laptop", 26},
      {"HostType_HmiPanel", 27},
      {"HostType_Printer", 28},
      {"HostType_UPS", 29},
      {"HostType_NetworkCamera", 30},
      {"HostType_Gateway", 31},
      {"HostType_StorageSystem", 32},
      {"HostType_Firewall", 33},
      {"HostType_Switch", 34},
      {"HostType_VirtualSwitch", 35},
      {"HostType_Router", 36},
      {"HostType_VirtualRouter", 37},
      {"HostType_WiFi", 38},
      {"HostType_Historian", 39},
      {"HostType_InterfaceAddress", 40},
      {"HostType_SubnetMask", 41},
      {"HostType_IntermediateProtocol", 42},
      {"AssetKey_DomainAndUserName", 43},
      {"AssetKey_DhcpPdu", 44},
  };
  return table;
}

void SeedLocalizationIndex(LocalizationIndex& index) {
  for (const auto& [key, id] : LocalizationKeyTable()) {
    index.Insert({id, key});
  }
}

uint32_t UpdateLocalizationIndex(uint32_t ruleId, std::string_view key, LocalizationIndex& index) {
  if (key.empty()) {
    throw AssetException(fmt::format(
        "Unable to update asset attribute localization index: localization key is empty for rule "
        "id \"{}\"",
        ruleId));
  }
  if (const LocalizationEntry* present = index.FindKey(key)) {
    return present->id;
  }
  const auto& fixed = LocalizationKeyTable();
  const auto fixedEntry = fixed.find(key);
  const uint32_t id = fixedEntry != fixed.end() ? fixedEntry->second : index.NextId();
  index.Insert({id, std::string(key)});
  return id;
}

const std::string& GetLocalizationKey(uint32_t ruleId, uint32_t id,
                                      const LocalizationIndex& index) {
  if (const LocalizationEntry* entry = index.FindId(id)) {
    return entry->key;
  }
  throw AssetException(fmt::format(
      "Unable to get asset attribute localization key: invalid attribute index \"{}\" for rule id "
      "\"{}\"",
      id, ruleId));
}

void AddProductAttributes(LocalizationIndex& index, const std::vector<std::string>& list) {
  for (const std::string& text : list) {
    if (index.FindKey(text) == nullptr) {
      index.Insert({index.NextId(), text});
    }
  }
}

}  // namespace asset_discovery

#include "localization/localization_index.h"

#include <fmt/format.h>

#include <limits>

#include "common/asset_exception.h"

namespace asset_discovery {

namespace {

// Below this, "one above the largest id" would land among the reserved ids 45 to 64.
constexpr uint32_t kLowestFollowingId = 64;

}  // namespace

const LocalizationEntry* LocalizationIndex::FindKey(std::string_view key) const {
  const auto& byKey = entries_.get<ByKey>();
  const auto found = byKey.find(key);
  return found == byKey.end() ? nullptr : &*found;
}

const LocalizationEntry* LocalizationIndex::FindId(uint32_t id) const {
  const auto& byId = entries_.get<ById>();
  const auto found = byId.lower_bound(id);
  return found == byId.end() || found->id != id ? nullptr : &*found;
}

std::pair<const LocalizationEntry*, bool> LocalizationIndex::Insert(LocalizationEntry entry) {
  const auto [position, inserted] = entries_.insert(std::move(entry));
  return {&*position, inserted};
}

uint32_t LocalizationIndex::NextId() const {
  if (entries_.empty()) {
    return kFirstFreeId;
  }
  const uint32_t largest = entries_.get<ById>().rbegin()->id;
  if (largest == std::numeric_limits<uint32_t>::max()) {
    return LowestFreeId();
  }
  const uint32_t following = largest + 1;
  return following >= kLowestFollowingId ? following : kFirstFreeId;
}

// Only reached when the largest id is taken, where "one above" would wrap onto ids in use.
uint32_t LocalizationIndex::LowestFreeId() const {
  const auto& byId = entries_.get<ById>();
  uint32_t candidate = kFirstFreeId;
  for (auto entry = byId.lower_bound(kFirstFreeId); entry != byId.end() && entry->id == candidate;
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

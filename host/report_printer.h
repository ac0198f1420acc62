#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"
#include "shared/pdk_context/adapters/localization_entry.h"

namespace asset_discovery::host {

using Json = nlohmann::ordered_json;

// One JSON object on one line; bytes that are not UTF-8 become U+FFFD.
void PrintJsonLine(std::FILE* out, const Json& line);

// The scanner callback operations, one report kind each.
enum class ReportKind {
  kHost,
  kExtendedAttribute,
  kLocalizedAttribute,
  kLocalizedAttributeWithParams,
  kStringAttribute,
  kProtocolStack,
};
inline constexpr size_t kReportKindCount = 6;

// "host", "extendedAttribute", ... as the lines name them.
std::string_view ReportKindName(ReportKind kind);

// The frame whose reports arrive now.
struct FramePosition {
  const std::filesystem::path* file = nullptr;  // named in every line when set; not owned
  uint64_t index = 0;                           // 1-based, within its file
  uint64_t timestampUs = 0;
};

// Prints every call of the scanner callback as one JSON line with the position of its frame and
// the localization ids resolved to their key texts (null for an id the table lacks).
class ReportPrinter {
 public:
  explicit ReportPrinter(std::FILE* out) : out_(out) {}

  void SetLocalizationTable(const std::vector<LocalizationEntry>& table);
  // Starts the reports of a new frame.
  void SetPosition(const FramePosition& position);
  uint64_t FrameReports() const { return frameReports_; }
  // Reports so far, by kind.
  const std::array<uint64_t, kReportKindCount>& Counts() const { return counts_; }

  // The callback operations of every API version; `mask` is absent before API 5.
  void Host(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router);
  void ExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                         const api8::ExtendedAttributeRecord* record);
  void LocalizedAttribute(uint32_t key, uint32_t value, std::optional<uint8_t> mask);
  void LocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                    const std::vector<std::string_view>& params,
                                    std::optional<uint8_t> mask);
  void StringAttribute(uint32_t key, std::string_view text, std::optional<uint8_t> mask);
  void ProtocolStack(uint32_t protocolId);

 private:
  Json Start(ReportKind kind);
  Json Localized(uint32_t id) const;
  void Finish(Json& line, std::optional<uint8_t> mask);

  std::FILE* out_;
  std::unordered_map<uint32_t, std::string> texts_;
  std::optional<FramePosition> position_;
  uint64_t frameReports_ = 0;
  std::array<uint64_t, kReportKindCount> counts_{};
};

}  // namespace asset_discovery::host

/*
 * Turns scanner callbacks into JSON lines. SetPosition names the current frame; each callback then
 * lets Start count the report and write the position fields, adds its own fields and prints the
 * line. Localization ids are looked up in the table set beforehand. The class has no lock, so
 * calls must not overlap.
 */
#include "host/report_printer.h"

#include <ctime>

namespace asset_discovery::host {
namespace {

// "2024-01-01T00:00:00.000001Z", or null for a time the C library cannot break down.
Json IsoTime(uint64_t timestampUs) {
  const auto seconds = static_cast<std::time_t>(timestampUs / 1000000);
  std::tm parts{};
  if (gmtime_r(&seconds, &parts) == nullptr) {
    return nullptr;
  }
  // Large enough for any input: the highest microsecond count falls in a year of six digits, which
  // gives 29 characters and the terminator.
  char text[40];
  const size_t length = std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%S", &parts);
  std::snprintf(text + length, sizeof(text) - length, ".%06uZ",
                static_cast<unsigned>(timestampUs % 1000000));
  return text;
}

// The rule-file words of the host enumerations; 0 (the rule does not say) is null, a value
// without a word its number.
Json HostKeyName(uint32_t key) {
  // Index 0 only fills the gap, as 0 is answered before the lookup. Key 3 gives "src_ip"; key 9
  // lies past the array and prints as 9.
  static constexpr std::array<const char*, 5> kNames{nullptr, "src_mac", "dst_mac", "src_ip",
                                                     "dst_ip"};
  return key == 0 ? Json(nullptr) : key < kNames.size() ? Json(kNames[key]) : Json(key);
}

Json HostRoleName(uint32_t role) {
  static constexpr std::array<const char*, 3> kNames{nullptr, "client", "server"};
  return role == 0 ? Json(nullptr) : role < kNames.size() ? Json(kNames[role]) : Json(role);
}

// Not a plain boolean: 2 means false, while 0 means the rule is silent and becomes null.
Json RouterFlag(uint32_t router) {
  return router == 0   ? Json(nullptr)
         : router == 1 ? Json(true)
         : router == 2 ? Json(false)
                       : Json(router);
}

std::string Hex(const uint8_t* bytes, size_t count) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    // High digit first, so the byte 0xA5 becomes "a5".
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 0x0F];
  }
  return text;
}

}  // namespace

void PrintJsonLine(std::FILE* out, const Json& line) {
  // Indent -1 keeps the object on one line, and false leaves UTF-8 text unescaped. Without the
  // replace handler, dump would throw on invalid UTF-8, which captured bytes can contain.
  const std::string text = line.dump(-1, ' ', false, Json::error_handler_t::replace);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fputc('\n', out);
}

std::string_view ReportKindName(ReportKind kind) {
  // Indexed by the enumerator's value, so the order must follow ReportKind. A new kind needs a
  // name here and a higher kReportKindCount, which also sizes the counters.
  static constexpr std::array<std::string_view, kReportKindCount> kNames{
      "host",
      "extendedAttribute",
      "localizedAttribute",
      "localizedAttributeWithParams",
      "stringAttribute",
      "protocolStack",
  };
  return kNames[static_cast<size_t>(kind)];
}

void ReportPrinter::SetLocalizationTable(const std::vector<LocalizationEntry>& table) {
  texts_.clear();
  for (const LocalizationEntry& entry : table) {
    // emplace keeps the first text when an id occurs twice.
    texts_.emplace(entry.id, entry.key);
  }
}

void ReportPrinter::SetPosition(const FramePosition& position) {
  // Copies the file pointer, not the path, so the path must live for as long as reports are
  // printed at this position.
  position_ = position;
  // Only the count per frame restarts; counts_ runs on over all frames.
  frameReports_ = 0;
}

Json ReportPrinter::Start(ReportKind kind) {
  ++frameReports_;
  ++counts_[static_cast<size_t>(kind)];
  Json line;
  // Before the first SetPosition a report is still counted and printed, just without the frame
  // fields. Json keeps insertion order, so these fields lead the line.
  if (position_) {
    if (position_->file != nullptr) {
      line["file"] = position_->file->string();
    }
    line["frame"] = position_->index;
    line["time"] = IsoTime(position_->timestampUs);
    line["timestampUs"] = position_->timestampUs;
  }
  line["report"] = ReportKindName(kind);
  return line;
}

Json ReportPrinter::Localized(uint32_t id) const {
  const auto text = texts_.find(id);
  return text == texts_.end() ? Json(nullptr) : Json(text->second);
}

void ReportPrinter::Finish(Json& line, std::optional<uint8_t> mask) {
  // An absent mask leaves the field out altogether, unlike an unknown id, which prints as null.
  if (mask) {
    line["mask"] = *mask;
  }
  PrintJsonLine(out_, line);
}

void ReportPrinter::Host(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) {
  Json line = Start(ReportKind::kHost);
  line["confidence"] = confidence;
  line["key"] = HostKeyName(key);
  line["role"] = HostRoleName(role);
  line["router"] = RouterFlag(router);
  PrintJsonLine(out_, line);
}

void ReportPrinter::ExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                                      const api8::ExtendedAttributeRecord* record) {
  Json line = Start(ReportKind::kExtendedAttribute);
  line["first"] = first;
  line["second"] = second;
  line["kind"] = kind;
  if (record == nullptr) {
    line["record"] = nullptr;
  } else {
    // sizeof gives the byte count only while bytes is an array member; for a pointer it would give
    // the pointer's size.
    line["record"] = {{"bytes", Hex(record->bytes, sizeof(record->bytes))},
                      {"value", record->value}};
  }
  PrintJsonLine(out_, line);
}

void ReportPrinter::LocalizedAttribute(uint32_t key, uint32_t value, std::optional<uint8_t> mask) {
  Json line = Start(ReportKind::kLocalizedAttribute);
  line["key"] = Localized(key);
  // The raw id goes beside the text, so a report whose id the table lacks can still be identified.
  line["keyId"] = key;
  line["value"] = Localized(value);
  line["valueId"] = value;
  Finish(line, mask);
}

void ReportPrinter::LocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                                 const std::vector<std::string_view>& params,
                                                 std::optional<uint8_t> mask) {
  Json line = Start(ReportKind::kLocalizedAttributeWithParams);
  line["key"] = Localized(key);
  line["keyId"] = key;
  line["value"] = Localized(value);
  line["valueId"] = value;
  // Starting from an array makes an empty list print as [] and not null. The reference is only
  // good until the next key is added, because ordered_json keeps its members in a vector that may
  // reallocate; Finish can add "mask", so the parameters go in first.
  Json& texts = line["params"] = Json::array();
  for (const std::string_view param : params) {
    texts.push_back(param);
  }
  Finish(line, mask);
}

void ReportPrinter::StringAttribute(uint32_t key, std::string_view text,
                                    std::optional<uint8_t> mask) {
  Json line = Start(ReportKind::kStringAttribute);
  line["key"] = Localized(key);
  line["keyId"] = key;
  line["text"] = text;
  Finish(line, mask);
}

void ReportPrinter::ProtocolStack(uint32_t protocolId) {
  Json line = Start(ReportKind::kProtocolStack);
  // Printed as the bare number, with no lookup in the localization table.
  line["protocolId"] = protocolId;
  PrintJsonLine(out_, line);
}

}  // namespace asset_discovery::host

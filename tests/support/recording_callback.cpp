#include "support/recording_callback.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

namespace asset_discovery::test {

namespace {

// The text in double quotes; quote, backslash and bytes outside printable ASCII escaped.
void PrintQuoted(std::ostream& out, std::string_view text) {
  out << '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out << '\\' << c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      out << c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof(escaped), "\\x%02X", byte);
      out << escaped;
    }
  }
  out << '"';
}

void PrintMask(std::ostream& out, const std::optional<uint8_t>& mask) {
  if (mask) {
    out << ", mask " << static_cast<unsigned>(*mask);
  }
}

// True when every view starts where the one before it ended.
bool LieBackToBack(const std::vector<std::string_view>& params) {
  for (size_t i = 1; i < params.size(); ++i) {
    if (params[i - 1].data() + params[i - 1].size() != params[i].data()) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace call {

std::ostream& operator<<(std::ostream& out, const OnHost& value) {
  return out << "OnHost(confidence " << value.confidence << ", key " << value.key << ", role "
             << value.role << ", router " << value.router << ")";
}

std::ostream& operator<<(std::ostream& out, const ExtendedAttribute& value) {
  out << "OnExtendedAttribute(first " << value.first << ", second " << value.second << ", kind "
      << value.kind;
  if (!value.hasRecord) {
    return out << ", no record)";
  }
  out << ", bytes";
  for (const uint8_t byte : value.bytes) {
    char hex[3];
    std::snprintf(hex, sizeof(hex), "%02X", byte);
    out << ' ' << hex;
  }
  return out << ", value " << value.value << ")";
}

std::ostream& operator<<(std::ostream& out, const LocalizedAttribute& value) {
  out << "OnLocalizedAttribute(key " << value.key << ", value " << value.value;
  PrintMask(out, value.mask);
  return out << ")";
}

std::ostream& operator<<(std::ostream& out, const LocalizedAttributeWithParams& value) {
  out << "OnLocalizedAttributeWithParams(key " << value.key << ", value " << value.value
      << ", params [";
  for (size_t i = 0; i < value.params.size(); ++i) {
    out << (i == 0 ? "" : ", ");
    PrintQuoted(out, value.params[i]);
  }
  out << "]";
  PrintMask(out, value.mask);
  if (!value.backToBack) {
    out << ", not back to back";
  }
  return out << ")";
}

std::ostream& operator<<(std::ostream& out, const StringAttribute& value) {
  out << "OnStringAttribute(key " << value.key << ", text ";
  PrintQuoted(out, value.text);
  PrintMask(out, value.mask);
  return out << ")";
}

std::ostream& operator<<(std::ostream& out, const ProtocolStack& value) {
  return out << "OnProtocolStack(id " << value.id << ")";
}

}  // namespace call

std::ostream& operator<<(std::ostream& out, const CallbackCall& value) {
  std::visit([&out](const auto& alternative) { out << alternative; }, value.value);
  return out;
}

void PrintTo(const CallbackCall& value, std::ostream* out) {
  *out << value;
}

void RecordingCallback::OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) {
  Record(call::OnHost{confidence, key, role, router});
}

void RecordingCallback::OnExtendedAttribute(
    uint64_t first, uint64_t second, uint32_t kind,
    const asset_discovery::api8::ExtendedAttributeRecord* record) {
  call::ExtendedAttribute recorded{first, second, kind};
  recorded.hasRecord = record != nullptr;
  if (record != nullptr) {
    std::copy(std::begin(record->bytes), std::end(record->bytes), recorded.bytes.begin());
    recorded.value = record->value;
  }
  Record(std::move(recorded));
}

void RecordingCallback::OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) {
  Record(call::LocalizedAttribute{key, value, mask});
}

void RecordingCallback::OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                                       const std::vector<std::string_view>& params,
                                                       uint8_t mask) {
  Record(call::LocalizedAttributeWithParams{key, value,
                                            std::vector<std::string>(params.begin(), params.end()),
                                            mask, LieBackToBack(params)});
}

void RecordingCallback::OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) {
  Record(call::StringAttribute{key, std::string(text), mask});
}

void RecordingCallback::OnProtocolStack(uint32_t protocolId) {
  Record(call::ProtocolStack{protocolId});
}

std::vector<CallbackCall> RecordingCallback::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

void RecordingCallback::Clear() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void RecordingCallback::Record(CallbackCall call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

}  // namespace asset_discovery::test

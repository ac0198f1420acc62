#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/pdk_context/adapters/api8/packet.h"
#include "shared/pdk_context/adapters/localization_entry.h"

// The newest plug-in interface. Hosts are compiled apart from the engine: the order of the
// operations and their exact types are part of the binary interface and must not change.
namespace asset_discovery::api8 {

using component_framework::Result;

// 16 bytes followed by a 16-bit value.
struct ExtendedAttributeRecord {
  uint8_t bytes[16];
  uint16_t value;
};
static_assert(sizeof(ExtendedAttributeRecord) == 18);

// Implemented by the host; every report of a scanner arrives here.
class IScannerCallback {
 public:
  virtual ~IScannerCallback() = default;
  virtual void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) = 0;
  virtual void OnExtendedAttribute(uint64_t first, uint64_t second, uint32_t kind,
                                   const ExtendedAttributeRecord* record) = 0;
  virtual void OnLocalizedAttribute(uint32_t key, uint32_t value, uint8_t mask) = 0;
  virtual void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                              const std::vector<std::string_view>& params,
                                              uint8_t mask) = 0;
  virtual void OnStringAttribute(uint32_t key, std::string_view text, uint8_t mask) = 0;
  virtual void OnProtocolStack(uint32_t protocolId) = 0;
};

class IScanner {
 public:
  virtual ~IScanner() = default;
  virtual Result Scan(const Packet& packet) = 0;
  // `out` is written only when the code is 0.
  virtual Result GetLastRuleId(uint64_t* out) = 0;
};

class IFactory {
 public:
  virtual ~IFactory() = default;
  // `callback` is not owned and must outlive the scanner.
  virtual std::unique_ptr<IScanner> CreateScanner(IScannerCallback* callback) = 0;
  virtual std::vector<LocalizationEntry> GetLocalizationTable() = 0;
  virtual std::string GetVersion() = 0;
  virtual std::string GetProtocolStackFeatures() = 0;
  virtual Result GetStatus() = 0;
  virtual std::vector<std::string> GetProtocolStackKeys() = 0;
};

}  // namespace asset_discovery::api8

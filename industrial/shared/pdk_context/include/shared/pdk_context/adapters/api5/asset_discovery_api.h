#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/pdk_context/adapters/api5/packet.h"
#include "shared/pdk_context/adapters/api8/asset_discovery_api.h"
#include "shared/pdk_context/adapters/localization_entry.h"

// The plug-in interface of API 5. Hosts are compiled apart from the engine: the order of the
// operations and their exact types are part of the binary interface and must not change.
namespace asset_discovery::api5 {

using api8::ExtendedAttributeRecord;
using component_framework::Result;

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
};

}  // namespace asset_discovery::api5

#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/pdk_context/adapters/api1/packet.h"
#include "shared/pdk_context/adapters/localization_entry.h"

// The plug-in interface of API 1. Hosts are compiled apart from the engine: the order of the
// operations and their exact types are part of the binary interface and must not change.
namespace asset_discovery::api1 {

using component_framework::Result;

// Implemented by the host; every report of a scanner arrives here.
class IScannerCallback {
 public:
  virtual ~IScannerCallback() = default;
  virtual void OnHost(uint32_t confidence, uint32_t key, uint32_t role, uint32_t router) = 0;
  virtual void OnLocalizedAttribute(uint32_t key, uint32_t value) = 0;
  virtual void OnLocalizedAttributeWithParams(uint32_t key, uint32_t value,
                                              const std::vector<std::string_view>& params) = 0;
  virtual void OnStringAttribute(uint32_t key, const std::string_view& text) = 0;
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
};

}  // namespace asset_discovery::api1

#pragma once

#include <string>

#include "host/host_options.h"

namespace asset_discovery::host {

// The four texts a host passes to factory creation.
struct FactoryTexts {
  std::string protocolStackTable;
  std::string productAttributes;
  std::string rulesArchive;
  std::string settings;
};

// The files the options name, whole; built-in texts for the ones not named. Throws
// std::runtime_error naming a file that cannot be read.
FactoryTexts ReadFactoryTexts(const HostOptions& options);

}  // namespace asset_discovery::host

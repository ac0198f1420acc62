#pragma once

#include <filesystem>
#include <string>

#include "shared/pdk_context/asset_discovery_entry_points.h"

namespace asset_discovery::host {

// The two entry points the host calls, looked up by their unmangled names.
using CreateFactoryFunction = CreateAssetDiscoveryFactoryImpl3Function*;
using DeleteFactoryFunction = DeleteAssetDiscoveryFactoryImplFunction*;

// The plug-in, loaded with dlopen and unloaded when this object goes: every factory and scanner
// made through it must be gone before.
class PluginLibrary {
 public:
  // Throws std::runtime_error with the loader's message when the library cannot be loaded or
  // lacks one of the entry points.
  explicit PluginLibrary(const std::filesystem::path& path);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;

  CreateFactoryFunction CreateFactory() const { return create_; }
  DeleteFactoryFunction DeleteFactory() const { return delete_; }

 private:
  void* Symbol(const char* name) const;

  std::filesystem::path path_;
  void* handle_ = nullptr;
  CreateFactoryFunction create_ = nullptr;
  DeleteFactoryFunction delete_ = nullptr;
};

// The library to load when the command line names none: the one this build made, else the one
// beside the program. Throws std::runtime_error naming the places looked at when neither exists.
std::filesystem::path DefaultPluginPath();

}  // namespace asset_discovery::host

/*
 * Finds the plug-in library, loads it and resolves its two entry points. The constructor either
 * ends with both pointers set or throws with nothing left loaded, so the destructor can close the
 * handle without a check.
 */
#include "host/plugin_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <system_error>
#include <vector>

namespace asset_discovery::host {
namespace {

constexpr const char* kLibraryName = "libasset_discovery.so";

std::string LoaderError() {
  // dlerror hands out a message once and then resets, so its result is kept instead of calling it
  // twice.
  const char* text = dlerror();
  return text == nullptr ? "unknown error" : text;
}

std::filesystem::path ProgramDirectory() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : program.parent_path();
}

}  // namespace

// An absolute path, so that a bare file name means the file here and not a library search.
PluginLibrary::PluginLibrary(const std::filesystem::path& path)
    : path_(std::filesystem::absolute(path)) {
  // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
  // the plug-in's symbols out of the lookup for libraries loaded later.
  handle_ = dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw std::runtime_error("cannot load the plug-in \"" + path.string() + "\": " + LoaderError());
  }
  try {
    create_ = reinterpret_cast<CreateFactoryFunction>(Symbol("CreateAssetDiscoveryFactoryImpl3"));
    delete_ = reinterpret_cast<DeleteFactoryFunction>(Symbol("DeleteAssetDiscoveryFactoryImpl"));
  } catch (...) {
    // The destructor does not run for an object whose constructor threw, so the handle is closed
    // here.
    dlclose(handle_);
    throw;
  }
}

PluginLibrary::~PluginLibrary() {
  dlclose(handle_);
}

void* PluginLibrary::Symbol(const char* name) const {
  // Clears any older error, so that the message below belongs to this lookup.
  dlerror();
  void* symbol = dlsym(handle_, name);
  if (symbol == nullptr) {
    throw std::runtime_error("the plug-in \"" + path_.string() + "\" has no entry point " + name +
                             ": " + LoaderError());
  }
  return symbol;
}

std::filesystem::path DefaultPluginPath() {
  std::vector<std::filesystem::path> candidates;
#ifdef AD_HOST_DEFAULT_LIBRARY
  candidates.emplace_back(AD_HOST_DEFAULT_LIBRARY);
#endif
  candidates.push_back(ProgramDirectory() / kLibraryName);
  std::string looked;
  for (const std::filesystem::path& candidate : candidates) {
    // With the error code, a candidate that cannot be examined counts as absent instead of
    // throwing, and the search goes on.
    std::error_code error;
    if (std::filesystem::is_regular_file(candidate, error)) {
      return candidate;
    }
    looked += (looked.empty() ? "" : ", ") + ("\"" + candidate.string() + "\"");
  }
  throw std::runtime_error("no plug-in library at " + looked + ": pass --library <path>");
}

}  // namespace asset_discovery::host

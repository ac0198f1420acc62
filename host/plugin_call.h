#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace asset_discovery::host {

// An exception that left a call into the plug-in, as the host's own. The plug-in's exception
// object may be of a type the library defines: once the library is unloaded it cannot even be
// destroyed, so it is turned into this one inside the call, while the library is loaded.
class PluginException : public std::runtime_error {
 public:
  PluginException(const std::string& operation, std::string text)
      : std::runtime_error("the plug-in threw from " + operation + ": " + text),
        text_(std::move(text)) {}

  // What the plug-in's exception said.
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The result of `call`, a call into the plug-in named `operation`; whatever it throws leaves as a
// PluginException.
template <typename Call>
decltype(auto) CallPlugin(const char* operation, Call&& call) {
  try {
    return std::forward<Call>(call)();
  } catch (const std::exception& error) {
    throw PluginException(operation, error.what());
  } catch (...) {
    throw PluginException(operation, "an exception that is not a std::exception");
  }
}

}  // namespace asset_discovery::host

#pragma once

#include <stdexcept>
#include <string>

namespace asset_discovery {

// A broken precondition at the host boundary. Thrown to the host instead of terminating the
// process, which is what GSL's own contract checks would do.
class PreconditionFailure : public std::logic_error {
 public:
  explicit PreconditionFailure(const std::string& what) : std::logic_error(what) {}
};

// Throws PreconditionFailure naming the source and line of the broken contract.
[[noreturn]] void ThrowPreconditionFailure(const char* source, int line);

inline void Expects(bool condition, const char* source, int line) {
  if (!condition) {
    ThrowPreconditionFailure(source, line);
  }
}

// A not-null check for host-supplied pointers; returns the pointer for chaining.
template <typename Pointer>
Pointer&& ExpectsNotNull(Pointer&& pointer, const char* source, int line) {
  Expects(pointer != nullptr, source, line);
  return static_cast<Pointer&&>(pointer);
}

}  // namespace asset_discovery

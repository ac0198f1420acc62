#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "cf/core/tracer.h"

namespace component_framework {

// A host counter; the engine only adds to it.
class ProfilerCounter {
 public:
  virtual ~ProfilerCounter() = default;
  virtual void Add(uint64_t value) = 0;
};

// Implemented by the host. CreateCounter is the first entry of its operation table: there is no
// virtual destructor, and the engine never deletes a profiler.
class IProfiler {
 public:
  virtual Result CreateCounter(const std::string& name, std::shared_ptr<ProfilerCounter>& counter) = 0;

 protected:
  ~IProfiler() = default;
};

}  // namespace component_framework

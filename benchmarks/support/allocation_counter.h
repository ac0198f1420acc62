#pragma once

#include <cstdint>

namespace asset_discovery::bench {

// Heap allocations made by the calling thread so far. This program replaces the global
// operator new to count them; the count is per thread, so that counting adds no contention.
uint64_t ThreadAllocations() noexcept;

}  // namespace asset_discovery::bench

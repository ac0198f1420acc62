#pragma once

#include <cstddef>

namespace asset_discovery::test {

// Bytes the process holds from the allocator now: exact in the sanitizer build, within a few
// kilobytes (glibc's caches of freed chunks) otherwise.
std::size_t AllocatedBytes();

// A bound on the growth of AllocatedBytes() far below anything that is lost at every call.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kAllocatedBytesNoise = 1024;
#else
constexpr std::size_t kAllocatedBytesNoise = 64 * 1024;
#endif

}  // namespace asset_discovery::test

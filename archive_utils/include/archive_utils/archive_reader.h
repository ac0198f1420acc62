#pragma once

#include <cf/core/tracer.h>

#include <cstdint>
#include <functional>
#include <string>

namespace archive_utils {

// Bounds on what one pass over an archive accepts. Only non-empty entries count. No defaults:
// every caller decides its own bounds.
struct ArchiveLimits {
  uint64_t maxFiles;
  uint64_t maxFileSize;
  uint64_t maxTotalSize;
};

// One non-empty entry, read whole.
struct ArchiveHeader {
  // The path up to its first '/'; empty for a root entry and for a path that begins with '/'.
  std::string topDirectory;
  std::string path;
  std::string data;
};

// Called once per non-empty entry, in archive order; false stops the pass.
using ArchiveVisitor = std::function<bool(ArchiveHeader)>;

class IArchiveReader {
 public:
  virtual ~IArchiveReader() = default;
  // Code 0 when every entry was visited or the visitor stopped the pass, 0x8000004B on a failure,
  // whose text GetLastError then holds. Entries visited before a failure stay visited. A reader
  // serves one pass.
  virtual component_framework::Result ReadEntries(const ArchiveVisitor& visitor,
                                                  const ArchiveLimits& limits) = 0;
  virtual const std::string& GetLastError() const = 0;
};

}  // namespace archive_utils

#pragma once

#include <memory>
#include <string>

#include "archive_utils/archive_reader.h"

struct archive;

namespace archive_utils::details {

// Closes, then frees, a libarchive read handle.
struct ArchiveReadDeleter {
  void operator()(archive* handle) const;
};

using ArchiveReadHandle = std::unique_ptr<archive, ArchiveReadDeleter>;

// Reads the entries of a ZIP archive that libarchive already opened in memory.
class MemoryArchiveReader : public IArchiveReader {
 public:
  explicit MemoryArchiveReader(ArchiveReadHandle handle);
  ~MemoryArchiveReader() override;

  component_framework::Result ReadEntries(const ArchiveVisitor& visitor,
                                          const ArchiveLimits& limits) override;
  const std::string& GetLastError() const override { return lastError_; }

 private:
  component_framework::Result Fail(std::string text);

  ArchiveReadHandle handle_;
  std::string lastError_;
};

}  // namespace archive_utils::details

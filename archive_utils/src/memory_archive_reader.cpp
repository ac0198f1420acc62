#include "memory_archive_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "archive_utils/create_memory_archive_reader.h"

namespace archive_utils {
namespace {

using component_framework::Result;

constexpr int32_t kReadFailed = static_cast<int32_t>(0x8000004BU);

// Entries up to this size are read by one call into one buffer of their declared size. Larger
// entries grow their buffer only as the data arrives, so a forged declared size costs at most
// twice the bytes the entry really delivers.
constexpr uint64_t kFirstReadSize = uint64_t{1} << 20;

std::string ErrorText(archive* handle) {
  const char* text = archive_error_string(handle);
  return text == nullptr ? std::string() : std::string(text);
}

std::string TopDirectoryOf(const std::string& path) {
  const size_t slash = path.find('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Fills `data` with exactly `size` bytes of the current entry; false when the entry delivers
// fewer bytes or its data cannot be read.
bool ReadEntryData(archive* handle, uint64_t size, std::string& data) {
  uint64_t filled = 0;
  while (filled < size) {
    const uint64_t target = std::min(size, std::max(kFirstReadSize, 2 * filled));
    data.resize(target);
    const la_ssize_t count = archive_read_data(handle, data.data() + filled, target - filled);
    if (count < 0 || static_cast<uint64_t>(count) != target - filled) {
      return false;
    }
    filled = target;
  }
  return true;
}

}  // namespace

namespace details {

void ArchiveReadDeleter::operator()(archive* handle) const {
  archive_read_close(handle);
  archive_read_free(handle);
}

MemoryArchiveReader::MemoryArchiveReader(ArchiveReadHandle handle) : handle_(std::move(handle)) {}

// The handle goes before the error text.
MemoryArchiveReader::~MemoryArchiveReader() {
  handle_.reset();
}

Result MemoryArchiveReader::ReadEntries(const ArchiveVisitor& visitor,
                                        const ArchiveLimits& limits) {
  uint64_t entryCount = 0;
  uint64_t totalSize = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle_.get(), &entry);
    if (status == ARCHIVE_RETRY) {
      continue;
    }
    if (status == ARCHIVE_EOF) {
      return Result(0);
    }
    if (status == ARCHIVE_FATAL) {
      return Fail("Unable to read archive entries. Fatal error occurred: " +
                  ErrorText(handle_.get()));
    }
    // Directories, empty files and entries without a recorded size.
    const int64_t declaredSize = archive_entry_size(entry);
    if (declaredSize < 1) {
      continue;
    }
    const auto size = static_cast<uint64_t>(declaredSize);
    if (++entryCount > limits.maxFiles) {
      return Fail("Max files count exceeded: " + std::to_string(entryCount));
    }
    if (size > limits.maxFileSize) {
      return Fail("File size too big: " + std::to_string(size) +
                  " bytes, max allowed: " + std::to_string(limits.maxFileSize) + " bytes");
    }
    // No wrap: every size counted before was read whole, and one size stays below 2^63.
    totalSize += size;
    if (totalSize > limits.maxTotalSize) {
      return Fail("Total unpacked archive size exceeded: " + std::to_string(totalSize) +
                  " bytes, max allowed: " + std::to_string(limits.maxTotalSize) + " bytes");
    }
    const char* pathname = archive_entry_pathname(entry);
    std::string path = pathname == nullptr ? std::string() : std::string(pathname);
    std::string topDirectory = TopDirectoryOf(path);
    std::string data;
    if (!ReadEntryData(handle_.get(), size, data)) {
      return Fail("Unable to read archive entry data: invalid entry data size");
    }
    if (!visitor(ArchiveHeader{std::move(topDirectory), std::move(path), std::move(data)})) {
      return Result(0);
    }
  }
}

Result MemoryArchiveReader::Fail(std::string text) {
  lastError_ = std::move(text);
  return Result(kReadFailed);
}

}  // namespace details

std::unique_ptr<IArchiveReader> CreateMemoryArchiveReader(const void* bytes, size_t size,
                                                          std::string& error) {
  details::ArchiveReadHandle handle(archive_read_new());
  if (!handle) {
    error = "Create archive memory reader error. archive_read_new() error";
    return nullptr;
  }
  if (archive_read_support_format_zip(handle.get()) != ARCHIVE_OK) {
    error = "Unable to set read support format zip: " + ErrorText(handle.get());
    return nullptr;
  }
  if (archive_read_open_memory(handle.get(), bytes, size) != ARCHIVE_OK) {
    error = "Unable to set read open memory: " + ErrorText(handle.get());
    return nullptr;
  }
  return std::make_unique<details::MemoryArchiveReader>(std::move(handle));
}

}  // namespace archive_utils

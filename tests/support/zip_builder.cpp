/*
 * Writes a ZIP archive into a string with libarchive: BuildZip opens a writer whose output goes
 * through AppendToString, WriteEntry adds one entry at a time, and Check turns failing status
 * codes into exceptions.
 */
#include "support/zip_builder.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>
#include <stdexcept>

namespace asset_discovery::test {
namespace {

struct WriteDeleter {
  void operator()(archive* handle) const { archive_write_free(handle); }
};
struct EntryDeleter {
  void operator()(archive_entry* entry) const { archive_entry_free(entry); }
};

// The returned count tells libarchive that the whole block was taken; a smaller one would mean a
// partial write.
la_ssize_t AppendToString(archive*, void* output, const void* buffer, size_t length) {
  static_cast<std::string*>(output)->append(static_cast<const char*>(buffer), length);
  return static_cast<la_ssize_t>(length);
}

// libarchive's codes are negative and fall with severity, so ARCHIVE_OK and ARCHIVE_WARN pass
// while ARCHIVE_FAILED and ARCHIVE_FATAL throw.
void Check(archive* handle, int status, const char* step) {
  if (status < ARCHIVE_WARN) {
    const char* text = archive_error_string(handle);
    throw std::runtime_error(std::string(step) + ": " + (text == nullptr ? "" : text));
  }
}

void WriteEntry(archive* handle, const ZipEntry& zipEntry) {
  // The method applies to entries whose header follows, so it is set anew for each one.
  Check(handle,
        zipEntry.method == ZipMethod::kStored ? archive_write_zip_set_compression_store(handle)
                                              : archive_write_zip_set_compression_deflate(handle),
        "compression");
  std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
  archive_entry_set_pathname(entry.get(), zipEntry.path.c_str());
  archive_entry_set_filetype(entry.get(), zipEntry.directory ? AE_IFDIR : AE_IFREG);
  archive_entry_set_perm(entry.get(), zipEntry.directory ? 0755 : 0644);
  const size_t size = zipEntry.directory ? 0 : zipEntry.bytes.size();
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  Check(handle, archive_write_header(handle, entry.get()), "header");
  if (size > 0 &&
      archive_write_data(handle, zipEntry.bytes.data(), size) != static_cast<la_ssize_t>(size)) {
    // A short or negative count is not a status code, so a fatal one is passed to make Check
    // throw.
    Check(handle, ARCHIVE_FATAL, "data");
  }
  Check(handle, archive_write_finish_entry(handle), "finish entry");
}

}  // namespace

std::string BuildZip(const std::vector<ZipEntry>& entries) {
  // Declared before the handle, so it outlives it: freeing a writer that is still open after an
  // exception closes it, which can append here.
  std::string output;
  std::unique_ptr<archive, WriteDeleter> handle(archive_write_new());
  Check(handle.get(), archive_write_set_format_zip(handle.get()), "format");
  // Unblocked: the archive ends right after its end-of-central-directory record.
  Check(handle.get(), archive_write_set_bytes_per_block(handle.get(), 0), "blocking");
  Check(handle.get(),
        archive_write_open2(handle.get(), &output, nullptr, AppendToString, nullptr, nullptr),
        "open");
  for (const ZipEntry& entry : entries) {
    WriteEntry(handle.get(), entry);
  }
  // Closing writes the central directory, so it must come before the string is returned.
  Check(handle.get(), archive_write_close(handle.get()), "close");
  return output;
}

}  // namespace asset_discovery::test

#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "archive_utils/archive_reader.h"

namespace archive_utils {

// Opens the ZIP archive held in bytes[0, size) without copying it: the bytes must stay alive and
// unchanged for as long as the reader lives. On failure returns null and replaces `error` with
// the reason; on success leaves `error` as it was.
std::unique_ptr<IArchiveReader> CreateMemoryArchiveReader(const void* bytes, size_t size,
                                                          std::string& error);

}  // namespace archive_utils

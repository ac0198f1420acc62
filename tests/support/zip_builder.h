#pragma once

#include <string>
#include <vector>

namespace asset_discovery::test {

enum class ZipMethod { kDeflated, kStored };

struct ZipEntry {
  std::string path;
  std::string bytes;
  ZipMethod method = ZipMethod::kDeflated;
  // A directory entry; its bytes are ignored.
  bool directory = false;
};

// The bytes of a ZIP archive holding `entries` in order, written by libarchive. Throws
// std::runtime_error when libarchive refuses an entry.
std::string BuildZip(const std::vector<ZipEntry>& entries);

}  // namespace asset_discovery::test

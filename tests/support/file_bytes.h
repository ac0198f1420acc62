#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace asset_discovery::test {

// Whole files as bytes, for the programs that write examples, seeds and rule sets. Both throw
// std::runtime_error naming the path when the file cannot be read or written.
std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);
void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace asset_discovery::test

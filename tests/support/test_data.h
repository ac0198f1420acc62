#pragma once

#include <string>
#include <string_view>

namespace asset_discovery::test {

// A file under tests/data, whole. Throws std::runtime_error naming the path when it is missing.
std::string ReadDataFile(std::string_view relativePath);

}  // namespace asset_discovery::test

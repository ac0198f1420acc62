/*
 * Reads a file into a string through a stream opened in binary mode, so that line endings and zero
 * bytes arrive unchanged on each platform.
 */
#include "support/test_data.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace asset_discovery::test {

std::string ReadDataFile(std::string_view relativePath) {
  const std::string path = std::string(AD_TEST_DATA_DIR) + "/" + std::string(relativePath);
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("missing test data " + path);
  }
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace asset_discovery::test

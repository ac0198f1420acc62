/*
 * Appends a line feed after each line; an empty list gives an empty string.
 */
#include "support/yaml_text.h"

namespace asset_discovery::test {

std::string YamlLines(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (std::string_view line : lines) {
    text.append(line);
    text.push_back('\n');
  }
  return text;
}

}  // namespace asset_discovery::test

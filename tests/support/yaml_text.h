#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace asset_discovery::test {

// Joins lines into a YAML text, each ending in a line feed, so that tests can write a document
// line by line without fighting raw-string indentation.
std::string YamlLines(std::initializer_list<std::string_view> lines);

}  // namespace asset_discovery::test

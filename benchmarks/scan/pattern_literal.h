#pragma once

#include <string>
#include <string_view>

// Literal prefilters for PCRE patterns that Hyperscan cannot compile.
namespace asset_discovery::bench {

// The longest run of literal bytes that every match of `pattern` holds: taken from the top level
// only, outside groups, classes and quantified atoms, with escapes of single bytes resolved.
// Empty when the top level is an alternation or holds no literal byte.
std::string LongestRequiredLiteral(std::string_view pattern);

// A Hyperscan pattern matching `bytes` literally: letters and digits as they are, every other
// byte as \xHH, so that no byte is read as syntax.
std::string HyperscanLiteral(std::string_view bytes);

}  // namespace asset_discovery::bench

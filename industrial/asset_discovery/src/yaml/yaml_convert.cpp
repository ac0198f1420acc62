/*
 * Converts YAML nodes to strings, integers, lists and maps through a family of Read overloads,
 * which return false on a mismatch and call each other for nested elements. ConvertNodeAs turns
 * that false into an exception, and ReadNodeValue turns the exception into an empty value.
 * Integers of every width, and the numeric flags of ParseYamlBool, share ReadInteger and
 * ReadMagnitude.
 */
#include "yaml/yaml_convert.h"

#include <exception>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "common/hex_digit.h"

namespace asset_discovery {

namespace {

uint32_t BaseOfPrefix(char letter) {
  switch (letter) {
    case 'x':
    case 'X':
      return 16;
    case 'b':
    case 'B':
      return 2;
    case 'o':
    case 'O':
      return 8;
    default:
      return 0;
  }
}

// Unsigned digits, decimal or after 0x, 0b, 0o. Accumulates modulo 2^32: every target is at most
// 32 bits wide, so truncating afterwards wraps exactly as accumulating in the target would.
std::optional<uint32_t> ReadMagnitude(std::string_view text) {
  uint32_t base = 10;
  // Without a prefix letter a leading zero means nothing: "010" is ten, not eight. A bare "0x"
  // leaves no digits and is refused below.
  if (text.size() >= 2 && text[0] == '0' && BaseOfPrefix(text[1]) != 0) {
    base = BaseOfPrefix(text[1]);
    text.remove_prefix(2);
  }
  if (text.empty()) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (char c : text) {
    const std::optional<uint8_t> digit = HexDigitValue(c);
    // The digit reader also accepts hexadecimal letters, so the base check is what refuses "1a" in
    // decimal or "2" after 0b.
    if (!digit || *digit >= base) {
      return std::nullopt;
    }
    value = value * base + *digit;
  }
  return value;
}

template <typename T>
bool ReadInteger(std::string_view text, T& out) {
  bool negative = false;
  if (!text.empty() && text.front() == '-') {
    // A minus sign is refused for unsigned targets, even in "-0", and so is a minus with nothing
    // behind it.
    if (std::is_unsigned_v<T> || text.size() < 2) {
      return false;
    }
    negative = true;
    text.remove_prefix(1);
  }
  const std::optional<uint32_t> magnitude = ReadMagnitude(text);
  if (!magnitude) {
    return false;
  }
  // Negating in unsigned arithmetic avoids signed overflow: "-1" becomes 0xFFFFFFFF, which reads
  // as -1 in an int32_t. Narrower targets keep the low bits, so "300" in a uint8_t gives 44.
  const uint32_t bits = negative ? 0u - *magnitude : *magnitude;
  out = static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
  return true;
}

// Declared together so that the container templates see every overload: a YamlIntMatrixMap goes
// from the map to two levels of vector and then to int32_t.
bool Read(YamlNode node, std::string& out);
bool Read(YamlNode node, int32_t& out);
bool Read(YamlNode node, uint8_t& out);
bool Read(YamlNode node, uint16_t& out);
bool Read(YamlNode node, uint32_t& out);
template <typename T>
bool Read(YamlNode node, std::vector<T>& out);
template <typename T>
bool Read(YamlNode node, std::map<std::string, T>& out);

bool Read(YamlNode node, std::string& out) {
  if (node.HasValue()) {
    out = ReadScalarString(node.Value());
    return true;
  }
  // An empty container reads as the empty text, except as a map member's value.
  return !node.HasChildren() && !node.HasKey();
}

template <typename T>
bool ReadIntegerNode(YamlNode node, T& out) {
  return node.HasValue() && ReadInteger(node.Value(), out);
}

bool Read(YamlNode node, int32_t& out) {
  return ReadIntegerNode(node, out);
}
bool Read(YamlNode node, uint8_t& out) {
  return ReadIntegerNode(node, out);
}
bool Read(YamlNode node, uint16_t& out) {
  return ReadIntegerNode(node, out);
}
bool Read(YamlNode node, uint32_t& out) {
  return ReadIntegerNode(node, out);
}

template <typename T>
bool Read(YamlNode node, std::vector<T>& out) {
  if (!node.IsSequence()) {
    return false;
  }
  out.reserve(node.ChildCount());
  for (YamlNode element : node) {
    T value{};
    // One element that does not convert fails the whole list. `out` may then hold the elements
    // before it, so a caller must discard it on false.
    if (!Read(element, value)) {
      return false;
    }
    out.push_back(std::move(value));
  }
  return true;
}

// A repeated key keeps its first value.
template <typename T>
bool Read(YamlNode node, std::map<std::string, T>& out) {
  if (!node.IsMap()) {
    return false;
  }
  for (YamlNode member : node) {
    T value{};
    // The value is read before the key is looked up, so even a repeated member whose value is
    // going to be dropped must convert.
    if (!member.HasKey() || !Read(member, value)) {
      return false;
    }
    out.emplace(ReadScalarString(member.Key()), std::move(value));
  }
  return true;
}

[[noreturn]] void ThrowCannotConvert(const std::type_info& type) {
  throw std::runtime_error(std::string("Can't convert node as ") + type.name());
}

}  // namespace

std::string ReadScalarString(std::string_view text) {
  return std::string(text);
}

std::optional<bool> ParseYamlBool(std::string_view text) {
  if (text == "yes" || text == "true") {
    return true;
  }
  if (text == "no" || text == "false") {
    return false;
  }
  uint8_t value = 0;
  // "0x1" passes as true, while "2", "True" and empty text are no flags.
  if (!ReadInteger(text, value) || value > 1) {
    return std::nullopt;
  }
  return value == 1;
}

template <typename T>
T ConvertNodeAs(YamlNode node) {
  T value{};
  if (!Read(node, value)) {
    ThrowCannotConvert(typeid(T));
  }
  return value;
}

bool ConvertTextAsFlag(std::string_view text) {
  const std::optional<bool> flag = ParseYamlBool(text);
  if (!flag) {
    ThrowCannotConvert(typeid(bool));
  }
  return *flag;
}

template <typename T>
T ReadNodeValue(YamlNode node, std::string_view key) {
  try {
    // An empty key selects the node itself, so a member whose key is the empty text cannot be
    // reached this way.
    if (key.empty()) {
      return ConvertNodeAs<T>(node);
    }
    const std::optional<YamlNode> member = FindChildNode(node, key);
    return member ? ConvertNodeAs<T>(*member) : T{};
  } catch (const std::exception&) {
    // The caller cannot tell a failed conversion from a written 0 or an empty list; code that must
    // know uses ConvertNodeAs.
    return T{};
  }
}

// The templates are defined in this source file, so a new target type needs a line below or its
// callers fail to link. A map type needs an alias, because the comma between its arguments would
// split the macro's argument.
#define AD_YAML_CONVERTERS(T)                 \
  template T ConvertNodeAs<T>(YamlNode node); \
  template T ReadNodeValue<T>(YamlNode node, std::string_view key);

AD_YAML_CONVERTERS(std::string)
AD_YAML_CONVERTERS(int32_t)
AD_YAML_CONVERTERS(uint8_t)
AD_YAML_CONVERTERS(uint16_t)
AD_YAML_CONVERTERS(uint32_t)
AD_YAML_CONVERTERS(YamlTextList)
AD_YAML_CONVERTERS(YamlIntList)
AD_YAML_CONVERTERS(YamlIntMatrix)
AD_YAML_CONVERTERS(YamlTextMatrix)
AD_YAML_CONVERTERS(YamlTextMap)
AD_YAML_CONVERTERS(YamlIntMatrixMap)

#undef AD_YAML_CONVERTERS

}  // namespace asset_discovery

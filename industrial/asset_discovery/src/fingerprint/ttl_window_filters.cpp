/*
 * Turns the TTL and window size lists of a rule into filter text, as tests joined by "or" of which
 * a packet has to meet one. In both lists an entry of exactly two values is an inclusive range,
 * and an entry of another length is a set of single values. Window sizes may also be expressions,
 * which become a test on the packet's own MSS option, a divisibility test or one equality per
 * listed MTU. Values are checked before they are written, and an empty list gives an empty piece,
 * which CheckPresence refuses for the TTL.
 */
#include <fmt/format.h>
#include <boost/regex.hpp>

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "fingerprint/bpf_filter_builder.h"
#include "fingerprint/filter_numbers.h"
#include "fingerprint/fingerprint_error.h"

namespace asset_discovery::FingerprintRules {

namespace {

constexpr const char* kTtlField = "ip[8]";
constexpr const char* kWindowField = "tcp[14:2]";
constexpr int32_t kMaxTtl = 255;
constexpr int32_t kMaxWindow = 65535;
constexpr uint32_t kMaxMtu = 9000;

// Prefix, operator and number of a window size written as an expression.
constexpr const char* kWindowExpressionPattern = R"re((mss|mtu)?\s*([*%])\s*([0-9]+))re";

// Built on first use and then shared; C++ makes the initialization of a local static thread-safe.
const boost::regex& WindowExpression() {
  static const boost::regex expression(kWindowExpressionPattern);
  return expression;
}

// Matching may raise the library's errors (complexity or stack limits); they name the pattern.
template <typename Match>
bool MatchWindowExpression(Match match) {
  try {
    return match(WindowExpression());
  } catch (const std::runtime_error& error) {
    ThrowAssetException("Bad regex match \"{}\" ({})", kWindowExpressionPattern, error.what());
  }
}

// Searches rather than matches, so a malformed text such as "10*5" counts as an expression too and
// is refused later by the full match in CompileWinSizeExpression.
bool ContainsWindowExpression(const std::string& text) {
  return MatchWindowExpression(
      [&text](const boost::regex& expression) { return boost::regex_search(text, expression); });
}

// Refuses signs and spaces, so no negative number gets past it. An empty text passes, and
// std::stoi in the callers then throws std::invalid_argument.
bool IsDecimal(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The opening of a test: the first of a piece alone, the others after " or ".
const char* OrOpening(const std::string& piece) {
  return piece.empty() ? "(" : " or (";
}
// The extra parenthesis holds the two bounds together: in the filter language "and" and "or" have
// equal precedence and group from the left, so without it an earlier test would be joined to the
// lower bound alone.
const char* OrRangeOpening(const std::string& piece) {
  return piece.empty() ? "((" : " or ((";
}

// After a test for 64, the TTL range 100 to 128 makes the piece "(ip[8] == 64) or ((ip[8] >= 100)
// and (ip[8] <= 128))".
void AppendRange(std::string& piece, const char* field, int32_t low, int32_t high) {
  fmt::format_to(std::back_inserter(piece), "{0}{1} >= {2}) and ({3} <= {4}))",
                 OrRangeOpening(piece), field, low, field, high);
}

void AppendEquality(std::string& piece, const char* field, int32_t value) {
  fmt::format_to(std::back_inserter(piece), "{0}{1} == {2})", OrOpening(piece), field, value);
}

void AppendWindowRange(uint32_t id, const std::string& lowText, const std::string& highText,
                       std::string& piece) {
  if (ContainsWindowExpression(lowText) || ContainsWindowExpression(highText) ||
      !IsDecimal(lowText) || !IsDecimal(highText)) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad winsize range \"[{}, {}]\" for rule id \"{}\"",
        lowText, highText, id);
  }
  // Digits too many for an int make std::stoi throw std::out_of_range before the range check is
  // reached.
  const int32_t low = std::stoi(lowText);
  const int32_t high = std::stoi(highText);
  // Equal bounds are refused as well; a single value belongs in an entry of its own. Zero needs no
  // test as the lower limit, since IsDecimal lets no sign through.
  if (!(low < high && low <= kMaxWindow && high <= kMaxWindow)) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad winsize range \"[{}, {}]\" for rule id \"{}\"", low,
        high, id);
  }
  AppendRange(piece, kWindowField, low, high);
}

void AppendWindowValue(uint32_t id, const std::string& text, const YamlTextList& options,
                       const YamlIntList& mtu, std::string& piece) {
  if (ContainsWindowExpression(text)) {
    const std::string test = CompileWinSizeExpression(id, text, options, mtu);
    // The parentheses are needed because the expression may itself be several tests joined by
    // "or", as CompileMtuMultiples returns.
    fmt::format_to(std::back_inserter(piece), "{0}{1})", OrOpening(piece), test);
    return;
  }
  if (!IsDecimal(text)) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad win size value \"{}\" for rule id \"{}\"", text, id);
  }
  const int32_t value = std::stoi(text);
  if (value > kMaxWindow) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad win size value \"{}\" for rule id \"{}\"", value, id);
  }
  AppendEquality(piece, kWindowField, value);
}

std::string CompileMtuMultiples(uint32_t id, int32_t factor, const YamlIntList& mtu) {
  if (mtu.empty()) {
    ThrowAssetException("Invalid fingerprint rule format. Missing mtu for rule id \"{}\"", id);
  }
  std::string tests;
  for (const int32_t size : mtu) {
    // The cast turns a negative size into a huge one, so a single comparison refuses both ends: -1
    // becomes 4294967295.
    if (static_cast<uint32_t>(size) > kMaxMtu) {
      ThrowAssetException("Invalid fingerprint rule format. Bad mtu \"{}\" for rule id \"{}\"",
                          size, id);
    }
    // Cannot overflow, as 589815000 fits in 32 bits; this relies on the size check above and on
    // the caller having limited the factor to kMaxWindow.
    const int32_t window = size * factor;  // at most 9000 * 65535
    // With an MTU of 1500, a factor of 43 gives 64500 and passes, while 44 gives 66000 and rejects
    // the whole rule, even if other listed sizes would fit.
    if (window > kMaxWindow) {
      ThrowAssetException("Invalid fingerprint rule format. Bad win size \"{}\" for rule id \"{}\"",
                          window, id);
    }
    AppendEquality(tests, kWindowField, window);
  }
  return tests;
}

}  // namespace

std::string CompileTtl(uint32_t id, const YamlIntMatrix& ttl) {
  std::string piece;
  for (const auto& entry : ttl) {
    // {64, 128} accepts everything from 64 to 128, while {64} and {128} as separate entries accept
    // just those two values. {64, 128, 255} is three single values again.
    if (entry.size() == 2) {
      const int32_t low = entry[0];
      const int32_t high = entry[1];
      if (!(0 <= low && low < high && high <= kMaxTtl)) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Bad ttl range \"[{}, {}]\" for rule id \"{}\"", low,
            high, id);
      }
      AppendRange(piece, kTtlField, low, high);
      continue;
    }
    for (const int32_t value : entry) {
      if (static_cast<uint32_t>(value) > static_cast<uint32_t>(kMaxTtl)) {
        ThrowAssetException(
            "Invalid fingerprint rule format. Bad ttl value \"{}\" for rule id \"{}\"", value, id);
      }
      AppendEquality(piece, kTtlField, value);
    }
  }
  return piece;
}

std::string CompileWinSize(uint32_t id, const YamlTextMatrix& sizes, const YamlTextList& options,
                           const YamlIntList& mtu) {
  std::string piece;
  for (const auto& entry : sizes) {
    // Both members must be plain decimals here, so an entry like {"8192", "mss*4"} is refused
    // instead of being read as two alternatives.
    if (entry.size() == 2) {
      AppendWindowRange(id, entry[0], entry[1], piece);
      continue;
    }
    for (const std::string& text : entry) {
      AppendWindowValue(id, text, options, mtu, piece);
    }
  }
  return piece;
}

// Returns the test without outer parentheses, which AppendWindowValue adds. The whole text has to
// match the pattern, not just a part of it.
std::string CompileWinSizeExpression(uint32_t id, const std::string& expression,
                                     const YamlTextList& options, const YamlIntList& mtu) {
  boost::smatch parts;
  if (!MatchWindowExpression([&](const boost::regex& pattern) {
        return boost::regex_match(expression, parts, pattern);
      })) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad win size expression \"{}\" for rule id \"{}\"",
        expression, id);
  }
  const std::string prefix = parts[1].str();
  const std::string op = parts[2].str();
  const std::string numberText = parts[3].str();
  const int32_t number = std::stoi(numberText);
  // Limits the factor or divisor itself, before the operator is looked at; CompileMtuMultiples
  // depends on this bound for its multiplication.
  if (number > kMaxWindow) {
    ThrowAssetException(
        "Invalid fingerprint rule format. Bad win size value \"{}\" for rule id \"{}\"", number,
        id);
  }
  if (prefix.empty() && op == "%") {
    return fmt::format("{0} % {1} == 0", kWindowField, DecimalNumberText(numberText));
  }
  // The product is computed for each packet from the MSS it carries, so it has no limit check
  // here. With "mss" as the first option its value starts at byte 22 of the TCP header: 20 fixed
  // bytes, then kind and length.
  if (prefix == "mss" && op == "*") {
    const std::string location = FindTcpOptionValue(id, "mss", options);
    if (location.empty()) {
      ThrowAssetException(
          "Invalid fingerprint rule format. Missing tcp option \"mss\" for rule id \"{}\"", id);
    }
    return fmt::format("{0} == {1} * {2}", kWindowField, location, DecimalNumberText(numberText));
  }
  if (prefix == "mtu" && op == "*") {
    return CompileMtuMultiples(id, number, mtu);
  }
  // Reached by combinations the pattern allows but no branch handles: "*4" without a prefix,
  // "mss%4" and "mtu%4".
  ThrowAssetException(
      "Invalid fingerprint rule format. Bad win size expression \"{}\" for rule id \"{}\"",
      expression, id);
}

}  // namespace asset_discovery::FingerprintRules

/*
 * Tests how ScannerBase checks its context and how it reports the pattern attributes of a matched
 * rule. The central test runs each expression twice, once through ReportRuleMatch with a recording
 * callback and once through Boost's own match iterator, and requires the same groups in the same
 * order. The remaining tests cover a context that lacks its match record and a payload that has no
 * data pointer.
 */
#include "reporting/scanner_base.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/regex.hpp>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/precondition.h"
#include "localization/localization_index.h"
#include "settings/settings_tree.h"
#include "support/recording_callback.h"

namespace asset_discovery {
namespace {

using test::RecordingCallback;
using ::testing::AllOf;
using ::testing::HasSubstr;

TEST(ScannerBaseTest, ContextWithoutLastMatchRecordFailsThePrecondition) {
  ScannerContext context(ReadSettings(""), nullptr, nullptr, nullptr);
  // Takes away the match record that the base needs, so the constructor has to throw before any
  // rule is reported.
  context.lastMatch.reset();
  RecordingCallback callback;
  try {
    ScannerBase base(&callback, context);
    FAIL() << "no precondition failure";
  } catch (const PreconditionFailure& failure) {
    EXPECT_THAT(failure.what(), AllOf(HasSubstr("asset_discovery/src/scanner"), HasSubstr("16")));
  }
}

// Every group of every match, as boost::cregex_iterator with the default flags walks them, with
// the pattern compiled by Boost's own traits.
std::vector<std::string> IteratorGroups(std::string_view expression, std::string_view payload) {
  const boost::regex pattern(expression.begin(), expression.end(), kAttributePatternOptions);
  std::vector<std::string> groups;
  const boost::cregex_iterator end;
  for (boost::cregex_iterator it(payload.data(), payload.data() + payload.size(), pattern);
       it != end; ++it) {
    // Group 0 is the whole match and is left out. A group that took no part in the match still
    // adds an empty string, so the positions stay comparable.
    for (std::size_t group = 1; group < it->size(); ++group) {
      groups.push_back((*it)[static_cast<int>(group)].str());
    }
  }
  return groups;
}

AssetAttribute PatternAttribute(AttributeValue pattern) {
  AssetAttribute attribute;
  attribute.type = AssetType::kSoftware;
  attribute.key = 4;
  attribute.value = std::move(pattern);
  return attribute;
}

// Wraps the pattern in a rule with a single attribute, reports that rule for the payload and
// collects the texts in call order. The base is given a pointer to the callback, which is
// therefore declared first and outlives it.
std::vector<std::string> ReportedGroups(const AttributePattern& pattern, std::string_view payload) {
  CommonRule rule(nullptr);
  rule.id = 1;
  rule.confidence = 1;
  rule.attributes.Insert(PatternAttribute(pattern));
  RecordingCallback callback;
  ScannerBase base(&callback, ScannerContext(ReadSettings(""), nullptr, nullptr, nullptr));
  base.ReportRuleMatch({payload.size(), reinterpret_cast<const uint8_t*>(payload.data()), 0}, rule);

  std::vector<std::string> groups;
  for (const test::CallbackCall& call : callback.Calls()) {
    // Other calls, such as the one for the host, are passed over.
    if (const auto* text = std::get_if<test::call::StringAttribute>(&call.value)) {
      groups.push_back(text->text);
    }
  }
  return groups;
}

// The reused-match walk must find what the match iterator finds, above all around empty
// matches and assertions that look back before where a search starts.
TEST(ScannerBaseTest, PatternMatchesAreThoseOfTheBoostMatchIterator) {
  struct Case {
    std::string expression;
    std::string payload;
  };
  // Many of these can match without consuming a character, where a walk could loop forever or skip
  // a position. Lookbehind, \b and \B also need the character before the search start to stay
  // visible. With case folding, (FW)=(\d+) on "fw=1 Fw=22" gives fw, 1, Fw, 22.
  const std::vector<Case> cases = {
      {"(a*)", "baaacaa"},
      {"(a|)", "aab"},
      {"()", "abc"},
      {"(x*)(y)?", "xxy yx"},
      {"(\\b\\w)", "ab cd"},
      {"(\\B\\w)", "ab cd"},
      {"((?<=a)b)", "ababb"},
      {"((?<!a)b)", "abbab"},
      {"(^.)", "ab\ncd"},
      {"(.)$", "ab\ncd\n"},
      {"(\\Ax)", "xxx"},
      {"(\\Gx)", "xxax"},
      {"(?=(ab))", "abab"},
      {"(\\d*)", "12a34"},
      {"(FW)=(\\d+)", "fw=1 Fw=22"},
      {"(\\x00.)", std::string("\0a\0b", 4)},
      {"(.)", "a\nb"},
      {"(a)", ""},
      {"(a*)", ""},
      // Case folding, also of bytes beyond ASCII and of classes and back references.
      {"(fw)=([A-F]+)", "FW=ab fW=Cd fw=x"},
      {"(\\xC4\\xE4)", "\xC4\xE4 \xE4\xC4 \xC4\xC4"},
      {"([a-z]+)\\1", "abAB Cc xyXy"},
      {"(ZZ[^z])", "zzz zzZ zzA"},
      {"(?-i)(fw)=(\\w+)", "FW=ab fw=cd Fw=ef"},  // folding turned off
  };
  for (const Case& c : cases) {
    const AttributePattern pattern = AttributePattern::Compile(c.expression);
    // The iterator supplies the expected groups, so a new case needs only an expression and a
    // payload.
    EXPECT_EQ(ReportedGroups(pattern, c.payload), IteratorGroups(c.expression, c.payload))
        << c.expression << " on \"" << c.payload << "\"";
  }
}

TEST(ScannerBaseTest, EmptyPayloadWithoutDataIsSearchedLikeAnyEmptyText) {
  CommonRule rule(nullptr);
  rule.id = 1;
  rule.confidence = 1;
  rule.attributes.Insert(PatternAttribute(AttributePattern::Compile("(a*)")));
  RecordingCallback callback;
  ScannerBase base(&callback, ScannerContext(ReadSettings(""), nullptr, nullptr, nullptr));

  // The default payload has no bytes, yet (a*) matches empty text once, so the attribute must be
  // reported with an empty string and not dropped.
  base.ReportRuleMatch(PacketPayload{}, rule);

  EXPECT_EQ(callback.Calls(), (std::vector<test::CallbackCall>{
                                  test::call::OnHost{1, 0, 0, 0},
                                  test::call::StringAttribute{4, "", 7},
                              }));
}

}  // namespace
}  // namespace asset_discovery

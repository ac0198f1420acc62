/*
 * Tests how YAML text becomes a settings tree and how flags and the rule API version are read from
 * it. Text that is empty or does not parse yields the default entries without writing to stderr,
 * while text that parses is read as it stands. Flags that are missing or unreadable come out as
 * off; an unreadable number comes out as no value, and the version lookup then returns the version
 * its caller passed in.
 */
#include "settings/settings_tree.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using test::YamlLines;

// Gives each root member as "key=value" in document order, so that comparing two lists checks
// names, values, order and the absence of further members together.
std::vector<std::string> RootEntries(const SettingsTree& settings) {
  std::vector<std::string> entries;
  for (YamlNode member : settings.Tree().Root()) {
    entries.push_back(std::string(member.Key()) + "=" + std::string(member.Value()));
  }
  return entries;
}

const std::vector<std::string> kDefaultEntries = {"enableProfiling=false", "verboseOutput=false",
                                                  "enableCompileProfiling=false"};

// Checks values through the getters rather than the entries, so it also fits a tree that holds
// none of these keys. The version has no off value: it must be absent, which is what makes the
// caller's version apply.
void ExpectAllSwitchesOff(const SettingsTree& settings) {
  EXPECT_FALSE(settings.GetFlag(kEnableProfiling));
  EXPECT_FALSE(settings.GetFlag(kVerboseOutput));
  EXPECT_FALSE(settings.GetFlag(kEnableCompileProfiling));
  EXPECT_EQ(settings.GetUnsigned(kRuleApiVersion), std::nullopt);
}

TEST(SettingsTreeTest, DefaultsHoldTheThreeSwitchesOff) {
  const SettingsTree defaults = LoadDefaultSettings();
  EXPECT_EQ(RootEntries(defaults), kDefaultEntries);
  ExpectAllSwitchesOff(defaults);
  EXPECT_EQ(RuleApiVersion(defaults, 8), 8u);
}

TEST(SettingsTreeTest, EmptyOrMalformedTextGivesTheDefaults) {
  for (const std::string text : {"", "verboseOutput: [yes", "a: b: c", "x: *undefined"}) {
    // The quotes make the empty text visible in a failure message.
    SCOPED_TRACE("text: \"" + text + "\"");
    ::testing::internal::CaptureStderr();
    const SettingsTree settings = ReadSettings(text);
    // Fetching the output also ends the capture. This has to happen in each turn, since googletest
    // allows one stderr capture at a time.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(RootEntries(settings), kDefaultEntries);
  }
}

// Such a text once kept the parser of the platform busy forever (a directive holding ill-formed
// UTF-8); the line begins a directive, which ends the settings before it.
TEST(SettingsTreeTest, DirectiveLineWithIllFormedUtf8EndsTheSettings) {
  ::testing::internal::CaptureStderr();
  const SettingsTree settings = ReadSettings("ruleApiVersion: 5\n%verboseOutput: yes\xFF");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // The line before the directive is still read, so 5 is found rather than the defaults, while the
  // switch written on the directive line stays off.
  EXPECT_EQ(settings.GetUnsigned(kRuleApiVersion), 5u);
  EXPECT_FALSE(settings.GetFlag(kVerboseOutput));
}

TEST(SettingsTreeTest, TextThatIsNoMapReadsEveryKeyAsMissing) {
  // The roots here are a sequence, a lone scalar and nothing at all. The key names do occur in the
  // first two, but not as members of a root map.
  for (const std::string text :
       {"- verboseOutput: yes\n- ruleApiVersion: 5", "verboseOutput", "# only a comment"}) {
    SCOPED_TRACE(text);
    const SettingsTree settings = ReadSettings(text);
    ExpectAllSwitchesOff(settings);
    EXPECT_EQ(RuleApiVersion(settings, 3), 3u);
  }
}

TEST(SettingsTreeTest, GetFlag) {
  struct Case {
    std::string value;  // as written after "verboseOutput: "
    bool flag;
  };
  // Words match by exact case, so "True" and "Yes" are off. Numbers count by value, so 0x1 is on,
  // but 2 is off because it is neither 0 nor 1. Quotes make no difference.
  const std::vector<Case> cases = {
      {"yes", true},   {"true", true}, {"1", true},      {"0x1", true},
      {"'yes'", true}, {"no", false},  {"false", false}, {"0", false},
      {"True", false}, {"Yes", false}, {"2", false},     {"on", false},
      {"", false},     {"~", false},   {"[yes]", false}, {"{a: 1}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("verboseOutput: " + c.value);
    const SettingsTree settings = ReadSettings("verboseOutput: " + c.value);
    EXPECT_EQ(settings.GetFlag(kVerboseOutput), c.flag);
    EXPECT_FALSE(settings.GetFlag(kEnableProfiling));
  }
}

TEST(SettingsTreeTest, KeysMatchExactlyAndTheFirstOccurrenceCounts) {
  // "EnableProfiling" differs from the real key only in its first letter and must not be found. Of
  // the repeated keys the first is used, giving yes and 4, not no and 6.
  const SettingsTree settings = ReadSettings(YamlLines({
      "EnableProfiling: yes",
      "verboseOutput: yes",
      "verboseOutput: no",
      "ruleApiVersion: 4",
      "ruleApiVersion: 6",
      "enableCompileProfiling: true",
  }));
  EXPECT_FALSE(settings.GetFlag(kEnableProfiling));
  EXPECT_TRUE(settings.GetFlag(kVerboseOutput));
  EXPECT_TRUE(settings.GetFlag(kEnableCompileProfiling));
  EXPECT_EQ(settings.GetUnsigned(kRuleApiVersion), 4u);
}

TEST(SettingsTreeTest, RuleApiVersionReplacesTheRequestedVersionOnlyWhenItIsANumber) {
  struct Case {
    std::string value;  // as written after "ruleApiVersion: "
    std::optional<uint32_t> number;
  };
  // A leading zero does not mean octal: 07 is 7, and octal needs 0o, so 0o10 is 8. A sign, a
  // fraction, a space inside quotes or a prefix without digits makes the value no number.
  const std::vector<Case> cases = {
      {"5", 5u},
      {"07", 7u},
      {"0x7", 7u},
      {"0b11", 3u},
      {"0o10", 8u},
      {"0", 0u},
      {"12", 12u},
      {"'5'", 5u},
      {"-1", std::nullopt},
      {"7.0", std::nullopt},
      {"", std::nullopt},
      {"[5]", std::nullopt},
      {"' 7'", std::nullopt},
      {"0x", std::nullopt},
      {"+7", std::nullopt},
      {"seven", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("ruleApiVersion: " + c.value);
    const SettingsTree settings = ReadSettings("ruleApiVersion: " + c.value);
    EXPECT_EQ(settings.GetUnsigned(kRuleApiVersion), c.number);
    // Zero is a number too: "0" must give version 0, not fall back to 8.
    EXPECT_EQ(RuleApiVersion(settings, 8), c.number.value_or(8));
  }
}

TEST(SettingsTreeTest, CopyOutlivesTheOriginal) {
  auto original =
      std::make_unique<SettingsTree>(ReadSettings("enableProfiling: yes\nruleApiVersion: 5\n"));
  const SettingsTree copy = *original;
  // Destroying the original before reading shows that the copy does not depend on the original's
  // storage.
  original.reset();
  EXPECT_TRUE(copy.GetFlag(kEnableProfiling));
  EXPECT_EQ(RuleApiVersion(copy, 8), 5u);
}

}  // namespace
}  // namespace asset_discovery

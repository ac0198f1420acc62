/*
 * Checks how a scanner context is built from settings text and what its copies share. The fixture
 * parses the text and passes the addresses of its own tracer, profiler and index, so a test can
 * compare pointers and read what those doubles recorded. Two ownership rules are covered: the
 * last-match record is shared between a context and its copy, while the counter map is duplicated
 * at the moment of copying.
 */
#include "reporting/scanner_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "localization/localization_index.h"
#include "settings/settings_tree.h"
#include "support/counting_profiler.h"
#include "support/recording_tracer.h"
#include "support/yaml_text.h"

namespace asset_discovery {
namespace {

using test::CountingProfiler;
using test::RecordingTracer;
using test::YamlLines;

class ScannerContextTest : public testing::Test {
 protected:
  ScannerContext MakeContext(std::string_view settings) {
    return ScannerContext(ReadSettings(settings), &tracer_, &profiler_, &index_);
  }

  RecordingTracer tracer_;
  CountingProfiler profiler_;
  LocalizationIndex index_;
};

TEST_F(ScannerContextTest, ReadsBothSwitchesAndIrregularValuesAsFalse) {
  struct Case {
    std::string settings;
    bool verbose;
    bool profiling;
  };
  // Either switch falls back to false when it is absent, empty, not a yes/no word or not a scalar.
  // The last text is a sequence that is never closed; it still yields a context with both switches
  // off instead of an exception.
  const std::vector<Case> cases = {
      {"", false, false},
      {YamlLines({"verboseOutput: true", "enableProfiling: yes"}), true, true},
      {YamlLines({"verboseOutput: false", "enableProfiling: true"}), false, true},
      {YamlLines({"verboseOutput: yes"}), true, false},
      {YamlLines({"verboseOutput: maybe", "enableProfiling: \"\""}), false, false},
      {YamlLines({"verboseOutput: [true]", "enableProfiling: {a: true}"}), false, false},
      {"verboseOutput: [true", false, false},
  };
  for (const Case& c : cases) {
    const ScannerContext context = MakeContext(c.settings);
    EXPECT_EQ(context.verboseOutput, c.verbose) << c.settings;
    EXPECT_EQ(context.ruleProfiler.Enabled(), c.profiling) << c.settings;
  }
}

TEST_F(ScannerContextTest, KeepsTheServicesAndStartsWithAnEmptyRecord) {
  const ScannerContext context = MakeContext(YamlLines({"enableProfiling: true"}));

  EXPECT_EQ(context.tracer, &tracer_);
  EXPECT_EQ(context.profiler, &profiler_);
  EXPECT_EQ(context.localizationIndex, &index_);
  EXPECT_EQ(context.ruleProfiler.Profiler(), &profiler_);
  EXPECT_TRUE(context.ruleProfiler.Counters().empty());
  ASSERT_NE(context.lastMatch, nullptr);
  EXPECT_FALSE(context.lastMatch->has_value());
  // Construction alone must not trace or create a counter, even with profiling on.
  EXPECT_TRUE(tracer_.Lines().empty());
  EXPECT_TRUE(profiler_.Created().empty());
}

TEST_F(ScannerContextTest, CopiesShareTheRecordButKeepTheirOwnCounterMaps) {
  ScannerContext original = MakeContext(YamlLines({"enableProfiling: true"}));
  original.ruleProfiler.Add(kCountCounterKind, 7, 1);

  ScannerContext copy = original;
  copy.ruleProfiler.Add(kCountCounterKind, 7, 1);  // the counter came along with the copy
  copy.ruleProfiler.Add(kCountCounterKind, 8, 1);
  original.ruleProfiler.Add(kCountCounterKind, 8, 1);  // the copy's new counter did not

  // Rule 7's counter existed before the copy, so both objects reuse it and it is created once,
  // with a total of 1 + 1 = 2. Rule 8 is added after the split, so its name is created twice, once
  // per map.
  EXPECT_EQ(profiler_.Created(),
            (std::vector<std::string>{"AD_Count_Rule_7", "AD_Count_Rule_8", "AD_Count_Rule_8"}));
  EXPECT_EQ(profiler_.Total("AD_Count_Rule_7"), 2u);

  *copy.lastMatch = 42;
  EXPECT_EQ(original.lastMatch, copy.lastMatch);
  EXPECT_EQ(*original.lastMatch, 42u);
}

TEST_F(ScannerContextTest, TwoContextsFromTheSameSettingsHaveTheirOwnRecords) {
  const SettingsTree settings = ReadSettings(YamlLines({"enableProfiling: true"}));
  const ScannerContext first(settings, &tracer_, &profiler_, &index_);
  const ScannerContext second(settings, &tracer_, &profiler_, &index_);

  *first.lastMatch = 7;

  EXPECT_EQ(*first.lastMatch, 7u);
  EXPECT_FALSE(second.lastMatch->has_value());
}

}  // namespace
}  // namespace asset_discovery

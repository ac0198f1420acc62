/*
 * Drives HyperscanDatabase with a real Hyperscan build: patterns are added, compiled into a
 * database with a scratch, and the result is judged by scanning text and comparing ids and end
 * offsets. Scans run on a clone of the model's scratch, held by an owning pointer. Other tests
 * cover refused patterns, the compile time report, which goes to a recording tracer, and copies
 * made before and after compiling. Adding patterns has to come before Compile, whereas Clear may
 * follow it without losing the compiled database.
 */
#include "asset/hyperscan_database.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/asset_exception.h"
#include "common/trace_levels.h"
#include "support/recording_tracer.h"

namespace asset_discovery {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// One reported match. The offset is the position just after the last matched byte, so "one" at the
// start of a text ends at 3.
struct Match {
  unsigned int id;
  unsigned long long to;
  bool operator==(const Match&) const = default;
};

void PrintTo(const Match& match, std::ostream* out) {
  *out << "{id " << match.id << ", to " << match.to << "}";
}

// Hyperscan calls this for each match, and the context must be the vector passed by Scan.
// Returning zero continues the scan; any other value would stop it and make hs_scan return
// something other than HS_SUCCESS.
int CollectMatch(unsigned int id, unsigned long long /*from*/, unsigned long long to,
                 unsigned int /*flags*/, void* context) {
  static_cast<std::vector<Match>*>(context)->push_back({id, to});
  return 0;
}

// The scratch must have been allocated for this database and must not be in use by another scan.
// The status is checked with EXPECT because ASSERT cannot be used in a function that returns a
// value.
std::vector<Match> Scan(const hs_database_t* database, hs_scratch_t* scratch,
                        std::string_view data) {
  std::vector<Match> matches;
  const hs_error_t status = hs_scan(database, data.data(), static_cast<unsigned int>(data.size()),
                                    0, scratch, CollectMatch, &matches);
  EXPECT_EQ(status, HS_SUCCESS);
  return matches;
}

// Hands the raw scratch straight to an owning pointer, so it is released even when a later check
// fails. If cloning fails, the expectation is recorded and the pointer stays null.
HsScratchPtr Clone(const HyperscanDatabase& database) {
  hs_scratch_t* raw = nullptr;
  EXPECT_EQ(database.CloneScratch(&raw), HS_SUCCESS);
  return HsScratchPtr(raw);
}

std::vector<Match> ScanWithClone(const HyperscanDatabase& database, std::string_view data) {
  const HsScratchPtr scratch = Clone(database);
  return Scan(database.Database(), scratch.get(), data);
}

// Turns the outcome into text, so an unexpected success shows up as a readable mismatch.
// Exceptions of other types pass through and fail the test.
std::string CompileMessage(HyperscanDatabase& database, unsigned int mode) {
  try {
    database.Compile(mode);
  } catch (const AssetException& error) {
    return error.what();
  }
  return "<no exception>";
}

std::string ReportMessage(const HyperscanDatabase& database, unsigned int mode) {
  try {
    database.CompileTimeReport(mode);
  } catch (const AssetException& error) {
    return error.what();
  }
  return "<no exception>";
}

struct ReportLine {
  unsigned long milliseconds;
  std::string pattern;
};

// "Compilation Time: <digits> ms\tPattern: <text>"
std::optional<ReportLine> ParseReportLine(const std::string& text) {
  const std::string head = "Compilation Time: ";
  const std::string middle = " ms\tPattern: ";
  // Finds the first separator, so a pattern that contains the same text stays whole. For
  // "Compilation Time: 12 ms\tPattern: abc" the separator is at 20, the digits are the two
  // characters from 18, and the pattern starts at 20 + 13 = 33.
  const size_t digitsEnd = text.find(middle);
  if (text.rfind(head, 0) != 0 || digitsEnd == std::string::npos || digitsEnd == head.size()) {
    return std::nullopt;
  }
  const std::string digits = text.substr(head.size(), digitsEnd - head.size());
  // Checked before std::stoul, which would throw without digits and would accept a sign or
  // trailing text.
  if (digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  return ReportLine{std::stoul(digits), text.substr(digitsEnd + middle.size())};
}

class HyperscanDatabaseTest : public ::testing::Test {
 protected:
  // Flags and ids are set per pattern: a mix-up of the parallel lists changes what matches.
  void AddSamplePatterns() {
    database_.AddPattern("a.b", 7, HS_FLAG_DOTALL | HS_FLAG_SINGLEMATCH);
    database_.AddPattern("c.d", 3, HS_FLAG_SINGLEMATCH);
    database_.AddPattern("caseless", 5, HS_FLAG_CASELESS | HS_FLAG_SINGLEMATCH);
    database_.AddPattern("exact", 9, HS_FLAG_SINGLEMATCH);
    // Two patterns of one rule: reported at most once per scan.
    database_.AddPattern("one", 4, HS_FLAG_SINGLEMATCH);
    database_.AddPattern("two", 4, HS_FLAG_SINGLEMATCH);
  }

  // a\nb at 0..3, c\nd at 4..7, CASELESS ends at 16, EXACT (no match), one at 26, two at 30.
  static constexpr std::string_view kSampleData = "a\nb c\nd CASELESS EXACT one two";

  // Declared before the database, which keeps a pointer to it: members are destroyed in reverse
  // order, so the tracer outlives its user.
  test::RecordingTracer tracer_;
  HyperscanDatabase database_{&tracer_};
};

TEST_F(HyperscanDatabaseTest, CompiledPatternsMatchWithTheirOwnFlagsAndIds) {
  AddSamplePatterns();
  database_.Compile(HS_MODE_BLOCK);

  ASSERT_NE(database_.Database(), nullptr);
  ASSERT_NE(database_.Scratch(), nullptr);
  // The ids that are missing matter as much as those listed. Id 3 must not match, because "c.d"
  // lacks DOTALL and its dot cannot cover the newline, and id 9 must not match "EXACT" without
  // CASELESS. Id 4 appears once, at 26, although "two" also occurs.
  EXPECT_THAT(ScanWithClone(database_, kSampleData),
              UnorderedElementsAre(Match{7, 3}, Match{5, 16}, Match{4, 26}));
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

TEST_F(HyperscanDatabaseTest, ClearDropsThePatternsButKeepsTheCompiledDatabase) {
  AddSamplePatterns();
  database_.Compile(HS_MODE_BLOCK);
  database_.Clear();

  EXPECT_THAT(database_.Patterns(), IsEmpty());
  EXPECT_THAT(database_.Ids(), IsEmpty());
  EXPECT_THAT(database_.Flags(), IsEmpty());
  ASSERT_NE(database_.Database(), nullptr);
  // "one" begins at offset 3 and ends at 6, which shows that the compiled database works without
  // the pattern lists.
  EXPECT_THAT(ScanWithClone(database_, "xx one"), ElementsAre(Match{4, 6}));
}

TEST_F(HyperscanDatabaseTest, ClonedScratchesAreIndependentOfTheModel) {
  AddSamplePatterns();
  database_.Compile(HS_MODE_BLOCK);

  const HsScratchPtr first = Clone(database_);
  const HsScratchPtr second = Clone(database_);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first.get(), database_.Scratch());
  EXPECT_NE(first.get(), second.get());
  EXPECT_THAT(Scan(database_.Database(), first.get(), "exact"), ElementsAre(Match{9, 5}));
  EXPECT_THAT(Scan(database_.Database(), second.get(), "two"), ElementsAre(Match{4, 3}));
}

// An empty pattern list is not an error for Compile or the report: both return without throwing.
// The consequence is a null database, so a caller has to check for it, and cloning the scratch
// fails and leaves the output pointer null.
TEST_F(HyperscanDatabaseTest, WithoutPatternsNothingIsBuiltOrReported) {
  database_.CompileTimeReport(HS_MODE_BLOCK);
  database_.Compile(HS_MODE_BLOCK);

  EXPECT_EQ(database_.Database(), nullptr);
  EXPECT_EQ(database_.Scratch(), nullptr);
  hs_scratch_t* clone = nullptr;
  EXPECT_NE(database_.CloneScratch(&clone), HS_SUCCESS);
  EXPECT_EQ(clone, nullptr);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
  EXPECT_THAT(tracer_.Asked(), IsEmpty());
}

struct RefusalCase {
  std::string name;
  unsigned int mode;
  std::string expected;
};

// Adds the parameter through WithParamInterface because the base fixture already derives from
// Test; TestWithParam would bring in Test a second time.
class HyperscanRefusalTest : public HyperscanDatabaseTest,
                             public ::testing::WithParamInterface<RefusalCase> {};

// The refused pattern sits between two good ones, so the message must name the right one.
TEST_P(HyperscanRefusalTest, CompileAndReportThrowTheSameMessage) {
  database_.AddPattern("good", 0, HS_FLAG_SINGLEMATCH);
  database_.AddPattern("foo(bar", 1, HS_FLAG_SINGLEMATCH);
  database_.AddPattern("also good", 2, HS_FLAG_SINGLEMATCH);

  // The report runs first and Compile second on the same object, so a failed report must not alter
  // what Compile sees or says. Neither may leave a database or scratch behind.
  EXPECT_EQ(ReportMessage(database_, GetParam().mode), GetParam().expected);
  EXPECT_EQ(CompileMessage(database_, GetParam().mode), GetParam().expected);
  EXPECT_EQ(database_.Database(), nullptr);
  EXPECT_EQ(database_.Scratch(), nullptr);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

// The index in a pattern error counts from zero within the expression: the open parenthesis of
// "foo(bar" is at 3. Mode 0 sets none of the required mode bits, so that error belongs to no
// pattern and the message has no pattern prefix.
INSTANTIATE_TEST_SUITE_P(
    Refusals, HyperscanRefusalTest,
    ::testing::Values(
        RefusalCase{"PatternErrorNamesThePattern", HS_MODE_BLOCK,
                    "Unable to compile hyperscan database. Pattern \"foo(bar\" failed compilation "
                    "with error: \"Missing close parenthesis for group started at index 3.\""},
        // Not tied to one expression: Hyperscan's text alone.
        RefusalCase{"GeneralErrorIsHyperscansText", 0,
                    "Invalid parameter: mode must have one (and only one) of HS_MODE_BLOCK, "
                    "HS_MODE_STREAM or HS_MODE_VECTORED set."}),
    [](const auto& info) { return info.param.name; });

TEST_F(HyperscanDatabaseTest, ReportNamesARefusedPatternAfterGoodOnes) {
  database_.AddPattern("good", 0, HS_FLAG_SINGLEMATCH);
  database_.AddPattern("also good", 1, HS_FLAG_SINGLEMATCH);
  database_.AddPattern("[z-a]", 2, HS_FLAG_SINGLEMATCH);

  EXPECT_EQ(ReportMessage(database_, HS_MODE_BLOCK),
            "Unable to compile hyperscan database. Pattern \"[z-a]\" failed compilation with "
            "error: \"Range out of order in character class at index 3.\"");
  // Two good patterns come before the refused one, yet not even the heading is written: the report
  // is output only once all patterns have compiled.
  EXPECT_THAT(tracer_.Lines(), IsEmpty());
}

TEST_F(HyperscanDatabaseTest, ReportListsEachDistinctPatternSlowestFirst) {
  database_.AddPattern("abc", 0, HS_FLAG_SINGLEMATCH);
  database_.AddPattern("d(e|f)+g", 1, HS_FLAG_SINGLEMATCH);
  // Same expression as the first with other flags and another id. The report goes by the
  // expression text, so three patterns give two entries, plus the heading.
  database_.AddPattern("abc", 2, HS_FLAG_SINGLEMATCH | HS_FLAG_CASELESS);

  database_.CompileTimeReport(HS_MODE_BLOCK);

  const std::vector<test::RecordingTracer::Line> lines = tracer_.Lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].text, "HyperscanDatabase. Compilation Time Report:");
  std::vector<std::string> patterns;
  std::vector<unsigned long> times;
  for (const auto& line : lines) {
    EXPECT_EQ(line.level, kTraceInfo);
  }
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::optional<ReportLine> parsed = ParseReportLine(lines[i].text);
    ASSERT_TRUE(parsed.has_value()) << lines[i].text;
    times.push_back(parsed->milliseconds);
    patterns.push_back(parsed->pattern);
  }
  // The order between the two depends on measured times, so the patterns are compared as a set and
  // the order is checked on the times alone.
  EXPECT_THAT(patterns, UnorderedElementsAre("abc", "d(e|f)+g"));
  // Iterating backwards must give ascending times, which means slowest first. Equal times pass, as
  // quick patterns can take the same number of milliseconds.
  EXPECT_TRUE(std::is_sorted(times.rbegin(), times.rend()));
  // The report compiles only for timing: the database is still to be built.
  EXPECT_EQ(database_.Database(), nullptr);
}

TEST_F(HyperscanDatabaseTest, ReportIsNotWrittenWhenItsLevelIsOff) {
  tracer_.SetEnabled(kTraceInfo, false);
  database_.AddPattern("abc", 0, HS_FLAG_SINGLEMATCH);
  database_.CompileTimeReport(HS_MODE_BLOCK);
  EXPECT_THAT(tracer_.Lines(), IsEmpty());

  // With the level off a bad pattern still throws, so calling the report also validates the
  // patterns when its output is not wanted.
  database_.AddPattern("(", 1, HS_FLAG_SINGLEMATCH);
  EXPECT_THAT(ReportMessage(database_, HS_MODE_BLOCK),
              ::testing::StartsWith("Unable to compile hyperscan database. Pattern \"(\""));
}

TEST_F(HyperscanDatabaseTest, CopyOfACompiledDatabaseScansLikeItsSourceAndOutlivesIt) {
  AddSamplePatterns();
  database_.Compile(HS_MODE_BLOCK);
  auto source = std::make_unique<HyperscanDatabase>(database_);
  // Empties the source's pattern lists, so the copies below cannot get a working database by
  // compiling again and have to take over the compiled one.
  source->Clear();

  const HyperscanDatabase copy(*source);
  HyperscanDatabase assigned(nullptr);
  assigned = *source;
  // Destroys the source before the copies are scanned. A copy that shared its database or scratch
  // would now point to freed memory.
  source.reset();

  for (const HyperscanDatabase* database :
       std::initializer_list<const HyperscanDatabase*>{&copy, &assigned}) {
    ASSERT_NE(database->Database(), nullptr);
    ASSERT_NE(database->Scratch(), nullptr);
    // Compared with database_, which is still alive, because the source's own pointers are gone by
    // now.
    EXPECT_NE(database->Database(), database_.Database());
    EXPECT_NE(database->Scratch(), database_.Scratch());
    EXPECT_THAT(ScanWithClone(*database, kSampleData),
                UnorderedElementsAre(Match{7, 3}, Match{5, 16}, Match{4, 26}));
  }
}

TEST_F(HyperscanDatabaseTest, CopyBeforeCompilingCarriesThePatternLists) {
  AddSamplePatterns();
  HyperscanDatabase copy(database_);
  // Clearing the original after the copy shows that the copy has lists of its own. Their order
  // must be kept too, since patterns, ids and flags belong together by position.
  database_.Clear();

  EXPECT_EQ(copy.Database(), nullptr);
  EXPECT_EQ(copy.Scratch(), nullptr);
  EXPECT_THAT(copy.Patterns(), ElementsAre("a.b", "c.d", "caseless", "exact", "one", "two"));
  EXPECT_THAT(copy.Ids(), ElementsAre(7, 3, 5, 9, 4, 4));

  copy.Compile(HS_MODE_BLOCK);
  EXPECT_THAT(ScanWithClone(copy, kSampleData),
              UnorderedElementsAre(Match{7, 3}, Match{5, 16}, Match{4, 26}));
  copy.CompileTimeReport(HS_MODE_BLOCK);
  // One heading and six distinct patterns make seven lines. They arrive in tracer_, so the copy
  // carries the tracer pointer as well as the lists.
  EXPECT_THAT(tracer_.TextsAt(kTraceInfo), ::testing::SizeIs(7));
}

}  // namespace
}  // namespace asset_discovery

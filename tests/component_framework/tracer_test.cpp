/*
 * Checks tracing through TraceText and TraceFormat against a RecordingTracer, which keeps the
 * levels it was asked about and the lines it was given. The cases cover levels switched on and
 * off, a null tracer, and exceptions thrown by a piece, by the tracer, or by both at once.
 * ThrowingTracer and the small streamable types provoke these situations. A last test checks the
 * text of AssetException.
 */
#include <cf/core/tracer.h>
#include <fmt/ostream.h>
#include <gtest/gtest.h>

#include <locale>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/asset_exception.h"
#include "common/trace_message.h"
#include "support/recording_tracer.h"

namespace asset_discovery {
namespace {

using test::RecordingTracer;

// Holds a pointer so that copies of the piece still count into the test's own variable.
struct CountedPiece {
  int* formatted;
};

std::ostream& operator<<(std::ostream& out, const CountedPiece& piece) {
  ++*piece.formatted;
  return out << "piece";
}

TEST(TraceTest, LevelOffAsksOnceAndBuildsNothing) {
  RecordingTracer tracer;
  tracer.SetEnabled(800, false);
  int formatted = 0;
  TraceText(&tracer, 800, "a ", CountedPiece{&formatted});
  TraceFormat(&tracer, 800, "[AssetDiscovery] ", "{}", fmt::streamed(CountedPiece{&formatted}));
  // One question for each of the two calls, and none repeated for the single pieces.
  EXPECT_EQ(tracer.Asked(), (std::vector<uint32_t>{800, 800}));
  EXPECT_TRUE(tracer.Lines().empty());
  // The arguments are still evaluated, but fmt::streamed only wraps the piece; its operator<<
  // would run during formatting, which does not happen.
  EXPECT_EQ(formatted, 0);
}

TEST(TraceTest, LevelOnWritesOneLineAtTheAskedLevel) {
  RecordingTracer tracer;
  TraceText(&tracer, 300, "[AssetDiscovery] ", "message ", 42);
  TraceFormat(&tracer, 700, "", "Rule id \"{}\"", 7);
  EXPECT_EQ(tracer.Asked(), (std::vector<uint32_t>{300, 700}));
  EXPECT_EQ(tracer.Lines(), (std::vector<RecordingTracer::Line>{
                                {300, "[AssetDiscovery] message 42"}, {700, "Rule id \"7\""}}));
}

TEST(TraceTest, NullTracerCallsNothing) {
  // The null check comes before the question to the tracer, so the trace is simply off.
  component_framework::Trace trace(nullptr, 300);
  EXPECT_FALSE(trace.IsEnabled());
  TraceText(nullptr, 300, "ignored");
}

struct ThrowingPiece {};

// Throws straight from the operator, not through the state of the stream, so the stream does not
// swallow the exception.
std::ostream& operator<<(std::ostream&, const ThrowingPiece&) {
  throw std::runtime_error("while building");
}

TEST(TraceTest, ExceptionWhileBuildingWritesThePartAndPropagates) {
  RecordingTracer tracer;
  EXPECT_THROW(TraceText(&tracer, 300, "before ", ThrowingPiece{}, " after"), std::runtime_error);
  // The line is written while the exception unwinds, with what was collected up to then; " after"
  // is never reached.
  EXPECT_EQ(tracer.Lines(), (std::vector<RecordingTracer::Line>{{300, "before "}}));
}

// A host tracer that records each line and then throws from Write.
class ThrowingTracer : public RecordingTracer {
 public:
  component_framework::Result Write(uint32_t level, const char* text, size_t length) override {
    // Records before throwing, so a test can still see the line whose Write failed.
    RecordingTracer::Write(level, text, length);
    throw std::runtime_error("tracer failed");
  }
};

TEST(TraceTest, ExceptionOfTheTracerLeavesTheTracingCall) {
  ThrowingTracer tracer;
  try {
    // The exception leaves from the end of the tracing statement, where the line is written. That
    // works only because the destructor of Trace::Line is declared noexcept(false); otherwise the
    // process would terminate.
    TraceText(&tracer, 300, "line ", 1);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "tracer failed");
  }
  EXPECT_THROW(TraceFormat(&tracer, 500, "", "line {}", 2), std::runtime_error);
  EXPECT_EQ(tracer.Lines(), (std::vector<RecordingTracer::Line>{{300, "line 1"}, {500, "line 2"}}));
}

TEST(TraceTest, ExceptionWhileBuildingWinsOverTheTracers) {
  ThrowingTracer tracer;
  try {
    TraceText(&tracer, 300, "before ", ThrowingPiece{});
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& error) {
    // The tracer throws while the first exception is already unwinding. Letting a second one out
    // of a destructor then would terminate the process, so it is dropped.
    EXPECT_STREQ(error.what(), "while building");
  }
  EXPECT_EQ(tracer.Lines(), (std::vector<RecordingTracer::Line>{{300, "before "}}));
}

// A line traced while another exception unwinds (here from a destructor) is written, and the
// tracer's exception can leave the statement there too when it is caught before the destructor
// ends.
struct TracesOnDestruction {
  ThrowingTracer& tracer;
  bool& caught;
  // A destructor is noexcept by default, so the tracer's exception has to be caught in here.
  ~TracesOnDestruction() {
    try {
      // One exception is already in flight when the line begins and still one when it ends.
      // Trace::Line compares the two counts, not the count with zero, and therefore lets the
      // tracer's exception out.
      TraceText(&tracer, 300, "unwinding");
    } catch (const std::runtime_error&) {
      caught = true;
    }
  }
};

TEST(TraceTest, LineBegunDuringUnwindingPassesTheTracersExceptionOn) {
  ThrowingTracer tracer;
  bool caught = false;
  try {
    TracesOnDestruction tracing{tracer, caught};
    throw std::logic_error("first");
  } catch (const std::logic_error&) {
  }
  EXPECT_TRUE(caught);
  EXPECT_EQ(tracer.TextsAt(300), (std::vector<std::string>{"unwinding"}));
}

struct ThousandsGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  // The character with value 3, not the digit, means groups of three: under this locale 1234567
  // would print as 1,234,567.
  std::string do_grouping() const override { return "\3"; }
};

TEST(TraceTest, NumbersIgnoreTheHostsGlobalLocale) {
  // The locale object takes ownership of the facet, so it is not deleted here. The call returns
  // the locale that was in force before.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new ThousandsGrouping));
  RecordingTracer tracer;
  TraceText(&tracer, 300, "id {", 1234567, "}");
  // Put back before the check, so later tests do not run with the changed global locale.
  std::locale::global(previous);
  EXPECT_EQ(tracer.TextsAt(300), (std::vector<std::string>{"id {1234567}"}));
}

TEST(AssetExceptionTest, WhatIsTheMessageUnchanged) {
  try {
    throw AssetException("Invalid rule format. Bad port \"x\" for rule id \"1\"");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Invalid rule format. Bad port \"x\" for rule id \"1\"");
  }
}

}  // namespace
}  // namespace asset_discovery

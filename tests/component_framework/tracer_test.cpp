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
  EXPECT_EQ(tracer.Asked(), (std::vector<uint32_t>{800, 800}));
  EXPECT_TRUE(tracer.Lines().empty());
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
  component_framework::Trace trace(nullptr, 300);
  EXPECT_FALSE(trace.IsEnabled());
  TraceText(nullptr, 300, "ignored");
}

struct ThrowingPiece {};

std::ostream& operator<<(std::ostream&, const ThrowingPiece&) {
  throw std::runtime_error("while building");
}

TEST(TraceTest, ExceptionWhileBuildingWritesThePartAndPropagates) {
  RecordingTracer tracer;
  EXPECT_THROW(TraceText(&tracer, 300, "before ", ThrowingPiece{}, " after"), std::runtime_error);
  EXPECT_EQ(tracer.Lines(), (std::vector<RecordingTracer::Line>{{300, "before "}}));
}

struct ThousandsGrouping : std::numpunct<char> {
  char do_thousands_sep() const override { return ','; }
  std::string do_grouping() const override { return "\3"; }
};

TEST(TraceTest, NumbersIgnoreTheHostsGlobalLocale) {
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new ThousandsGrouping));
  RecordingTracer tracer;
  TraceText(&tracer, 300, "id {", 1234567, "}");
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

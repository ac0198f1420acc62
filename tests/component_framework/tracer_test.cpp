#include <cf/core/tracer.h>
#include <fmt/ostream.h>
#include <gtest/gtest.h>

#include <stdexcept>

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

TEST(AssetExceptionTest, WhatIsTheMessageUnchanged) {
  try {
    throw AssetException("Invalid rule format. Bad port \"x\" for rule id \"1\"");
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "Invalid rule format. Bad port \"x\" for rule id \"1\"");
  }
}

}  // namespace
}  // namespace asset_discovery

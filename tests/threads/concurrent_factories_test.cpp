#include <gtest/gtest.h>

#include <latch>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "load_fixture.h"

// Factories created on several threads at once from the same texts: creation shares only the
// process-wide keyword tables and the libraries' global state, so every factory must come out
// as one created alone does. The threads go first, so that the tables are built while they race.
namespace asset_discovery::test {
namespace {

constexpr int kFactories = 4;

// What a host reads of a factory, and what one scanner of it reports for the load frames.
struct FactoryView {
  bool created = false;
  std::vector<LocalizationEntry> localizationTable;
  std::vector<std::string> protocolStackKeys;
  std::string protocolStackFeatures;
  ScanLog scan;
};

FactoryView ViewOf(const LoadTexts& texts, RecordingTracer& tracer, CountingProfiler& profiler,
                   std::span<const api8::Packet> packets) {
  FactoryView view;
  const PluginFactory factory(texts, &tracer, &profiler);
  if (factory.get() == nullptr) {
    return view;
  }
  view.created = true;
  view.localizationTable = factory.get()->GetLocalizationTable();
  view.protocolStackKeys = factory.get()->GetProtocolStackKeys();
  view.protocolStackFeatures = factory.get()->GetProtocolStackFeatures();
  view.scan = ScanFrames(*factory.get(), packets);
  return view;
}

TEST(ConcurrentFactoriesTest, FactoriesCreatedAtOnceAreAlike) {
  const LoadTexts texts;
  const CaptureReplay replay = EveryClassReplay(1);
  RecordingTracer tracer;
  CountingProfiler profiler;

  std::vector<FactoryView> views(kFactories);
  std::latch start(kFactories);
  {
    std::vector<std::jthread> threads;
    for (FactoryView& view : views) {
      threads.emplace_back([&, slot = &view] {
        start.arrive_and_wait();
        *slot = ViewOf(texts, tracer, profiler, replay.Packets());
      });
    }
  }

  const std::vector<std::string> threadLines = SortedLines(tracer);

  tracer.Clear();
  const FactoryView alone = ViewOf(texts, tracer, profiler, replay.Packets());
  ASSERT_TRUE(alone.created);
  ASSERT_EQ(alone.scan.error, "");
  ASSERT_GT(CallCount(alone.scan), 0u);
  for (size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE("factory " + std::to_string(i));
    const FactoryView& view = views[i];
    ASSERT_TRUE(view.created);
    EXPECT_EQ(view.localizationTable, alone.localizationTable);
    EXPECT_EQ(view.protocolStackKeys, alone.protocolStackKeys);
    EXPECT_EQ(view.protocolStackFeatures, alone.protocolStackFeatures);
    EXPECT_TRUE(SameLog(alone.scan, view.scan));
  }
  EXPECT_EQ(threadLines, Repeated(SortedLines(tracer), kFactories));
}

}  // namespace
}  // namespace asset_discovery::test

#include "common/precondition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "factory/asset_discovery_factory.h"
#include "fingerprint/fingerprint_database.h"
#include "support/counting_profiler.h"

namespace asset_discovery {
namespace {

using ::testing::MatchesRegex;

TEST(PreconditionTest, MessageNamesSourceAndLine) {
  try {
    ThrowPreconditionFailure("asset_discovery/src/scanner", 16);
    FAIL() << "no precondition failure";
  } catch (const PreconditionFailure& failure) {
    EXPECT_STREQ(failure.what(), "GSL: Precondition failure at asset_discovery/src/scanner: 16");
  }
}

// Checks written with __FILE__ name their source from "asset_discovery/" on, whatever folder the
// engine was built in.
TEST(PreconditionTest, SourcesAreNamedRelativeToTheSourceTree) {
  struct Case {
    std::string source;
    std::function<void()> fail;
  };
  test::CountingProfiler profiler;
  const std::vector<Case> cases = {
      {"fingerprint/fingerprint_database\\.cpp", [] { FingerprintDatabase database(nullptr); }},
      {"factory/asset_discovery_factory\\.cpp",
       [&profiler] {
         AssetDiscoveryFactory::Create(nullptr, &profiler, "", "", "", "", 8, ProductArea::kPlexa);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    try {
      c.fail();
      ADD_FAILURE() << "no precondition failure";
    } catch (const PreconditionFailure& failure) {
      EXPECT_THAT(failure.what(), MatchesRegex("GSL: Precondition failure at asset_discovery/src/" +
                                               c.source + ": [0-9]+"));
    }
  }
}

}  // namespace
}  // namespace asset_discovery

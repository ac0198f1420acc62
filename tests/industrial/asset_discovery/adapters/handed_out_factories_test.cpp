#include "adapters/handed_out_factories.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace asset_discovery::test {
namespace {

using Deletion = std::pair<FactoryDeleter, void*>;

std::vector<Deletion> deletions;

void DeleteAsFirst(void* factory) {
  deletions.emplace_back(&DeleteAsFirst, factory);
}
void DeleteAsSecond(void* factory) {
  deletions.emplace_back(&DeleteAsSecond, factory);
}

// The allocator often puts a new factory where a given-back one was: the new one must go through
// its own deleter, and once given back the address is no longer one the library handed out.
TEST(HandedOutFactoriesTest, AGivenBackFactoryIsForgotten) {
  int sharedAddress = 0;
  RememberHandedOutFactory(&sharedAddress, &DeleteAsFirst);
  EXPECT_TRUE(DeleteHandedOutFactory(&sharedAddress));
  EXPECT_FALSE(DeleteHandedOutFactory(&sharedAddress));

  RememberHandedOutFactory(&sharedAddress, &DeleteAsSecond);
  EXPECT_TRUE(DeleteHandedOutFactory(&sharedAddress));
  EXPECT_FALSE(DeleteHandedOutFactory(&sharedAddress));

  EXPECT_EQ(deletions, (std::vector<Deletion>{{&DeleteAsFirst, &sharedAddress},
                                              {&DeleteAsSecond, &sharedAddress}}));
}

}  // namespace
}  // namespace asset_discovery::test

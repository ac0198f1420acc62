#include "adapters/handed_out_factories.h"

#include <mutex>
#include <type_traits>

namespace asset_discovery {
namespace {

// A list rather than a map: a process holds a few factories at a time, and the list's head is a
// plain pointer, which outlives every static object that has a destructor.
struct HandedOut {
  void* factory;
  FactoryDeleter deleter;
  HandedOut* next;
};

static_assert(std::is_trivially_destructible_v<std::mutex>);
constinit std::mutex handedOutMutex;
constinit HandedOut* handedOutFactories = nullptr;

}  // namespace

void RememberHandedOutFactory(void* factory, FactoryDeleter deleter) {
  auto* entry = new HandedOut{factory, deleter, nullptr};
  const std::lock_guard lock(handedOutMutex);
  entry->next = handedOutFactories;
  handedOutFactories = entry;
}

bool DeleteHandedOutFactory(void* factory) {
  FactoryDeleter deleter = nullptr;
  {
    const std::lock_guard lock(handedOutMutex);
    for (HandedOut** link = &handedOutFactories; *link != nullptr; link = &(*link)->next) {
      if ((*link)->factory == factory) {
        HandedOut* entry = *link;
        *link = entry->next;
        deleter = entry->deleter;
        delete entry;
        break;
      }
    }
  }
  if (deleter == nullptr) {
    return false;
  }
  // Outside the lock: other factories can come and go while this chain is destroyed.
  deleter(factory);
  return true;
}

}  // namespace asset_discovery

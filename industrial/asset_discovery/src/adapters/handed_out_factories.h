#pragma once

namespace asset_discovery {

// The factories the entry points handed to hosts, by address, each with the delete of its own
// interface version: a host gives a factory back as a plain pointer, and only the library knows
// what it handed out there. Safe for concurrent use. It holds nothing that needs destroying, so a
// factory can be given back at any time while the library is loaded, also while the process
// exits.
using FactoryDeleter = void (*)(void* factory);

// Notes that `factory` was handed out and is to be deleted with `deleter`. Throws std::bad_alloc,
// noting nothing.
void RememberHandedOutFactory(void* factory, FactoryDeleter deleter);

// Forgets `factory` and deletes it with its deleter. False, doing nothing, when `factory` is not
// among the handed-out ones: a factory the library did not make, or one given back already, which
// look the same here.
bool DeleteHandedOutFactory(void* factory);

}  // namespace asset_discovery

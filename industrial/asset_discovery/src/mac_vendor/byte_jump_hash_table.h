#pragma once

#include <boost/unordered/unordered_flat_map.hpp>
#include <boost/unordered/unordered_flat_set.hpp>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace asset_discovery {

// The key is its own hash, spread over all 64 bits by Fibonacci hashing so that the table's home
// slot (taken from the top bits) depends on every bit of the key. Avalanching enough that the
// table does not mix it again.
struct FibonacciKeyHash {
  using is_avalanching = std::true_type;

  std::size_t operator()(uint64_t key) const noexcept { return key * 0x9E3779B97F4A7C15ULL; }
};

// Open-addressing hash containers keyed by integers. Only exact-key insertion and lookup are
// used; their iteration order is never observed.
template <typename Key, typename Value>
using ByteJumpHashTable = boost::unordered_flat_map<Key, Value, FibonacciKeyHash>;

template <typename Key>
using ByteJumpHashSet = boost::unordered_flat_set<Key, FibonacciKeyHash>;

}  // namespace asset_discovery

#pragma once

#include <boost/container/flat_set.hpp>
#include <cstdint>

namespace asset_discovery {

// The source or destination ports of a rule: sorted, unique and contiguous, so the scanners find
// a port by bisection. insert() returns {position, inserted}; a port already present is left
// alone and reports inserted false. ==, < and <=> compare lexicographically.
using PortSet = boost::container::flat_set<uint16_t>;

}  // namespace asset_discovery

#include "common/precondition.h"

#include <fmt/format.h>

namespace asset_discovery {

void ThrowPreconditionFailure(const char* source, int line) {
  throw PreconditionFailure(fmt::format("GSL: Precondition failure at {}: {}", source, line));
}

}  // namespace asset_discovery

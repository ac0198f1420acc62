#pragma once

#include <cstdint>

namespace industrial_pdk::api8 {

// The product a factory runs in, as the host passes it; rules name the areas they are meant for.
// The host may pass any 8-bit value, so values outside the named ones must be expected.
enum class ProductArea : uint8_t {
  kAll = 0,    // in a rule's areas only: the rule is meant for every product
  kPlexa = 1,  // the first product
  kBrask = 2,  // the second product
  kAny = 255,  // as the running area only: every rule is accepted whatever its areas
};

}  // namespace industrial_pdk::api8

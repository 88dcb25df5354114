#include "runtime/real_arith.h"

#include <cmath>

#include "runtime/errors.h"

namespace korveld {

Single store_product(double value, double factor) {
  return store_single(Extended{value} * factor);
}

std::int16_t to_index(Single value) {
  // nearbyint follows the rounding mode, which is never changed from
  // to-nearest-even. A NaN fails both comparisons.
  const Single rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0f && rounded <= 32767.0f)) {
    raise_error(ErrorNumber::kOverflow, ErrorSite::kArithmetic);
  }
  return static_cast<std::int16_t>(rounded);
}

Single next_count(Single counter) {
  return store_single(Extended{counter} + Single{1});
}

}  // namespace korveld

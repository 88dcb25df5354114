#include "runtime/real_arith.h"

#include <cmath>

#include "runtime/errors.h"

namespace korveld {
namespace {


[[noreturn]] void arithmetic_fault(ErrorNumber number) {
  raise_error(number, ErrorSite::kArithmetic);
}

}  // namespace

Single store_single(Extended value) {
  // The conversion rounds to nearest, ties to even, and underflows gradually;
  // only a result that became infinite (or a NaN, which no valid operation
  // produces) is a fault.
  const Single stored = static_cast<Single>(value);
  if (!std::isfinite(stored)) arithmetic_fault(ErrorNumber::kOverflow);
  return stored;
}

Extended divide(Extended dividend, Extended divisor) {
  // Invalid operation ranks before division by zero, so 0/0 is "Overflow".
  if (divisor == 0) {
    arithmetic_fault(dividend == 0 || std::isnan(dividend) ? ErrorNumber::kOverflow
                                                           : ErrorNumber::kDivisionByZero);
  }
  const Extended quotient = dividend / divisor;
  if (!std::isfinite(quotient)) arithmetic_fault(ErrorNumber::kOverflow);
  return quotient;
}

Single store_product(double value, double factor) {
  return store_single(static_cast<Extended>(value) * factor);
}

std::int16_t to_index(Single value) {
  // nearbyint follows the rounding mode, which is never changed from
  // to-nearest-even. A NaN fails both comparisons.
  const Single rounded = std::nearbyint(value);
  if (!(rounded >= -32768.0f && rounded <= 32767.0f)) {
    arithmetic_fault(ErrorNumber::kOverflow);
  }
  return static_cast<std::int16_t>(rounded);
}

Single next_count(Single counter) {
  return store_single(static_cast<Extended>(counter) + 1);
}

}  // namespace korveld

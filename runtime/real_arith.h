// Single-precision arithmetic with extended intermediates.
//
// Every stored number is a Single. Expressions are evaluated in Extended
// (64-bit significand, runtime/extended_real.h) from exactly loaded operands
// and rounded once, to nearest with ties to even, when stored. Faults stop
// the run:
//   0/0 (an invalid operation)          -> error 6 "Overflow"
//   nonzero / 0                         -> error 11 "Division by zero"
//   a value too large for a Single      -> error 6 "Overflow" at the store
// Underflow and inexact results are silent: 1E-30 * 1E-20 stores as 0.
#ifndef KORVELD_RUNTIME_REAL_ARITH_H_
#define KORVELD_RUNTIME_REAL_ARITH_H_

#include <cmath>
#include <cstdint>
#include <limits>

#include "runtime/extended_real.h"

namespace korveld {

using Single = float;

static_assert(std::numeric_limits<Single>::is_iec559 &&
                  std::numeric_limits<Single>::digits == 24,
              "Single must be IEEE-754 binary32");

// Rounds an extended value to a Single as a store does.
// 2.5 -> 2.5f; 1E39 -> error 6; 1E-50 -> 0.
inline Single store_single(Extended value) { return round_to_float(value); }

// A double stored: its exact value rounded once, as through Extended, so
// the double goes to the Single at once. 0x1.000001p0 -> 1.0f (a tie, to
// even); 1E-40 -> 1E-40f; 1E39 -> error 6.
inline Single store_single(double value) {
  const Single stored = static_cast<Single>(value);
  if (!std::isfinite(stored))
    raise_arithmetic_fault(ArithmeticFault::kOverflow);
  return stored;
}

// A double scaled by a double constant (a map coordinate times 1000) and
// stored: the product is formed in extended precision, then rounded once.
// 3456.789 * 1000 -> 3456789f; 1E36 * 1000 -> error 6.
Single store_product(double value, double factor);

// A Single used as an array index: rounded to nearest, ties to even, into a
// 16-bit signed integer. 2.5 -> 2, 3.5 -> 4; outside -32768..32767 -> error 6.
std::int16_t to_index(Single value);

// A counting loop's step: counter + 1 in extended precision, stored.
Single next_count(Single counter);

}  // namespace korveld

#endif  // KORVELD_RUNTIME_REAL_ARITH_H_

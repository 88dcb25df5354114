// The results of Extended for one pair of operands, in a form that can be
// compared and written as text: the widening of each operand, the sum,
// difference, product and quotient, each also rounded to a float, the
// faults, and the six comparisons. The x87 check (extended_real_check.h)
// computes the same with long double; the golden-vector test compares these
// with results the x87 gave, written to tests/extended_real_golden.txt.
#ifndef KORVELD_TESTS_EXTENDED_REAL_RESULTS_H_
#define KORVELD_TESTS_EXTENDED_REAL_RESULTS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/extended_real.h"

namespace korveld::extended_check {

enum class Kind : std::uint8_t { kSingle, kDouble, kExtended };

// An operand as the program meets one: a float or double that is widened,
// or an extended intermediate result.
struct Operand {
  Kind kind = Kind::kExtended;
  std::uint64_t bits = 0;  // the float's or double's bits
  Extended extended;       // the value itself when kind is kExtended
};
Operand single_operand(std::uint32_t bits);
Operand double_operand(std::uint64_t bits);
Operand extended_operand(std::uint16_t sign_exponent,
                         std::uint64_t significand);

// What an operation gave: an error number (0 for none) or the 80-bit result,
// and that result rounded to a float (or its error).
struct Outcome {
  int error = 0;
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
  int float_error = 0;
  std::uint32_t float_bits = 0;
};
bool operator==(const Outcome& a, const Outcome& b);

enum Result { kWidenA, kWidenB, kAdd, kSubtract, kMultiply, kDivide };
inline constexpr int kResultCount = 6;
inline constexpr const char* kResultNames[kResultCount] = {
    "widen a", "widen b", "a + b", "a - b", "a * b", "a / b"};

// The results of one pair; `comparisons` holds ==, !=, <, <=, >, >= as
// bits 0 to 5.
struct PairResults {
  Outcome outcome[kResultCount];
  unsigned comparisons = 0;
};
bool operator==(const PairResults& a, const PairResults& b);

// Which operations compute the results: Extended's own, which run on the
// x87 where KORVELD_EXTENDED_ON_X87 says so, or the integer forms, which
// run everywhere.
enum class Arithmetic { kType, kIntegers };
inline constexpr Arithmetic kArithmetics[] = {Arithmetic::kType,
                                              Arithmetic::kIntegers};
const char* arithmetic_name(Arithmetic arithmetic);

PairResults own_results(const Operand& a, const Operand& b,
                        Arithmetic arithmetic = Arithmetic::kType);

// Text forms, as in the golden file. An operand: "s:3F800000",
// "d:3FF0000000000000" or "x:3FFF:8000000000000000". A pair's results: one
// token per result, "3FFF:8000000000000000:3F800000" (the 80-bit value and
// its float), "4000:FFFFFFFFFFFFFFFF:E6" (the float store overflows) or
// "E11" (the operation faults), then the comparisons in hex ("29").
std::string operand_text(const Operand& operand);
std::optional<Operand> parse_operand(std::string_view text);
std::string results_text(const PairResults& results);

}  // namespace korveld::extended_check

#endif  // KORVELD_TESTS_EXTENDED_REAL_RESULTS_H_

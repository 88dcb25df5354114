/*
 * Evaluates the widenings, arithmetic and comparisons for one pair of operands, and turns operands
 * and results into fixed-width text. own_results picks a table of function pointers, so a single
 * body serves both the type's operators and the integer forms; widened brings each operand to 80
 * bits and outcome_of builds an Outcome from a fault and a value. operand_text and parse_operand
 * mirror each other, while results_text only writes, for comparing as a string. Nothing is kept
 * between calls.
 */
#include "tests/extended_real_results.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace korveld::extended_check {
namespace {

// The operations of one Arithmetic.
struct Operations {
  // Both tables fill these pointers by position. The four operations share one signature, as do
  // equal and less, so a swapped entry would still compile.
  Extended (*widen_float)(float);
  Extended (*widen_double)(double);
  ArithmeticFault (*add)(Extended, Extended, Extended&);
  ArithmeticFault (*subtract)(Extended, Extended, Extended&);
  ArithmeticFault (*multiply)(Extended, Extended, Extended&);
  ArithmeticFault (*divide)(Extended, Extended, Extended&);
  ArithmeticFault (*round_to_float)(Extended, float&);
  bool (*equal)(Extended, Extended);
  bool (*less)(Extended, Extended);
};

// The lambdas capture nothing, so they convert to plain function pointers; a constructor has no
// address to take, hence the wrappers around Extended{value}.
const Operations kTypeOperations = {
    [](float value) { return Extended{value}; },
    [](double value) { return Extended{value}; },
    add,
    subtract,
    multiply,
    divide,
    round_to_float,
    [](Extended a, Extended b) { return a == b; },
    [](Extended a, Extended b) { return a < b; },
};

// widen appears twice because the type of each field selects its float or double form.
const Operations kIntegerOperations = {
    integer_arithmetic::widen,
    integer_arithmetic::widen,
    integer_arithmetic::add,
    integer_arithmetic::subtract,
    integer_arithmetic::multiply,
    integer_arithmetic::divide,
    integer_arithmetic::round_to_float,
    integer_arithmetic::equal,
    integer_arithmetic::less,
};

Extended widened(const Operand& operand, const Operations& operations) {
  switch (operand.kind) {
    case Kind::kSingle: {
      // A single sits in the low 32 bits. Narrowing first, rather than copying four bytes out of
      // the 64-bit word, picks that half on either byte order.
      const auto bits = static_cast<std::uint32_t>(operand.bits);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return operations.widen_float(value);
    }
    case Kind::kDouble: {
      double value;
      std::memcpy(&value, &operand.bits, sizeof value);
      return operations.widen_double(value);
    }
    case Kind::kExtended:
      break;
  }
  return operand.extended;
}

// Invalid operation and overflow both become 6, so an Outcome or its text cannot tell the two
// apart.
int error_number(ArithmeticFault fault) {
  switch (fault) {
    case ArithmeticFault::kNone:
      return 0;
    case ArithmeticFault::kDivisionByZero:
      return 11;
    case ArithmeticFault::kInvalidOperation:
    case ArithmeticFault::kOverflow:
      break;
  }
  return 6;
}

Outcome outcome_of(ArithmeticFault fault, Extended result,
                   const Operations& operations) {
  Outcome outcome;
  outcome.error = error_number(fault);
  // A fault leaves the remaining fields at their zero defaults, so two Outcomes with the same
  // error compare equal whatever result held.
  if (fault != ArithmeticFault::kNone) return outcome;
  outcome.sign_exponent = result.sign_exponent();
  outcome.significand = result.significand();
  float stored;
  outcome.float_error = error_number(operations.round_to_float(result, stored));
  // stored is read only when the rounding reports no fault; otherwise float_bits stays 0.
  if (outcome.float_error == 0) {
    std::memcpy(&outcome.float_bits, &stored, sizeof stored);
  }
  return outcome;
}

// Accepts 1 to 16 upper-case digits, so the shifts cannot push bits out of 64. A bad digit returns
// false with value already overwritten.
bool parse_hex(std::string_view text, std::uint64_t& value) {
  if (text.empty() || text.size() > 16) return false;
  value = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    // "3F" gives 3, then 3 * 16 + 15 = 63.
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return true;
}

}  // namespace

Operand single_operand(std::uint32_t bits) {
  return {Kind::kSingle, bits, Extended{}};
}

Operand double_operand(std::uint64_t bits) {
  return {Kind::kDouble, bits, Extended{}};
}

Operand extended_operand(std::uint16_t sign_exponent,
                         std::uint64_t significand) {
  return {Kind::kExtended, 0, Extended::from_bits(sign_exponent, significand)};
}

bool operator==(const Outcome& a, const Outcome& b) {
  return a.error == b.error && a.sign_exponent == b.sign_exponent &&
         a.significand == b.significand && a.float_error == b.float_error &&
         a.float_bits == b.float_bits;
}

bool operator==(const PairResults& a, const PairResults& b) {
  for (int i = 0; i < kResultCount; ++i) {
    if (!(a.outcome[i] == b.outcome[i])) return false;
  }
  return a.comparisons == b.comparisons;
}

const char* arithmetic_name(Arithmetic arithmetic) {
  return arithmetic == Arithmetic::kType ? "the type's" : "integer";
}

PairResults own_results(const Operand& a, const Operand& b,
                        Arithmetic arithmetic) {
  const Operations& ops =
      arithmetic == Arithmetic::kType ? kTypeOperations : kIntegerOperations;
  PairResults results;
  const Extended x = widened(a, ops);
  const Extended y = widened(b, ops);
  Extended result;
  results.outcome[kWidenA] = outcome_of(ArithmeticFault::kNone, x, ops);
  results.outcome[kWidenB] = outcome_of(ArithmeticFault::kNone, y, ops);
  results.outcome[kAdd] = outcome_of(ops.add(x, y, result), result, ops);
  results.outcome[kSubtract] =
      outcome_of(ops.subtract(x, y, result), result, ops);
  results.outcome[kMultiply] =
      outcome_of(ops.multiply(x, y, result), result, ops);
  results.outcome[kDivide] = outcome_of(ops.divide(x, y, result), result, ops);
  const bool equal = ops.equal(x, y);
  const bool less = ops.less(x, y);
  const bool greater = ops.less(y, x);
  // Three calls give all six: <= is taken as not greater and >= as not less, which presumes
  // operands that can be ordered. Equal operands set bits 0, 3 and 5, 1 + 8 + 32 = 41, written as
  // 29 in hex; a smaller first operand sets bits 1, 2 and 3, written as 0E.
  const bool comparisons[] = {equal, !equal, less, !greater, greater, !less};
  results.comparisons = 0;
  for (int bit = 0; bit < 6; ++bit) {
    if (comparisons[bit]) results.comparisons |= 1u << bit;
  }
  return results;
}

std::string operand_text(const Operand& operand) {
  // The longest form takes 2 + 4 + 1 + 16 = 23 characters and a terminator. The zero padding
  // matters, since parse_operand checks exact lengths.
  char text[32];
  switch (operand.kind) {
    case Kind::kSingle:
      std::snprintf(text, sizeof text, "s:%08" PRIX32,
                    static_cast<std::uint32_t>(operand.bits));
      break;
    case Kind::kDouble:
      std::snprintf(text, sizeof text, "d:%016" PRIX64, operand.bits);
      break;
    case Kind::kExtended:
      std::snprintf(text, sizeof text, "x:%04X:%016" PRIX64,
                    static_cast<unsigned>(operand.extended.sign_exponent()),
                    operand.extended.significand());
      break;
  }
  return text;
}

// Each form is known by its exact length and prefix, so the narrowing casts lose nothing: 8 digits
// fit 32 bits and 4 digits fit 16.
std::optional<Operand> parse_operand(std::string_view text) {
  std::uint64_t value;
  std::uint64_t significand;
  if (text.size() == 10 && text.substr(0, 2) == "s:" &&
      parse_hex(text.substr(2), value)) {
    return single_operand(static_cast<std::uint32_t>(value));
  }
  if (text.size() == 18 && text.substr(0, 2) == "d:" &&
      parse_hex(text.substr(2), value)) {
    return double_operand(value);
  }
  // The length test comes first, so text[6], the colon after the four exponent digits, is in
  // range.
  if (text.size() == 23 && text.substr(0, 2) == "x:" && text[6] == ':' &&
      parse_hex(text.substr(2, 4), value) &&
      parse_hex(text.substr(7), significand)) {
    return extended_operand(static_cast<std::uint16_t>(value), significand);
  }
  return std::nullopt;
}

std::string results_text(const PairResults& results) {
  std::string text;
  // The longest token is 4 + 1 + 16 + 1 + 8 characters, a space and the terminator: 32 bytes.
  char token[48];
  for (const Outcome& outcome : results.outcome) {
    if (outcome.error != 0) {
      std::snprintf(token, sizeof token, "E%d ", outcome.error);
    } else if (outcome.float_error != 0) {
      std::snprintf(token, sizeof token, "%04X:%016" PRIX64 ":E%d ",
                    static_cast<unsigned>(outcome.sign_exponent),
                    outcome.significand, outcome.float_error);
    } else {
      std::snprintf(token, sizeof token, "%04X:%016" PRIX64 ":%08" PRIX32 " ",
                    static_cast<unsigned>(outcome.sign_exponent),
                    outcome.significand, outcome.float_bits);
    }
    text += token;
  }
  std::snprintf(token, sizeof token, "%02X", results.comparisons);
  text += token;
  return text;
}

}  // namespace korveld::extended_check

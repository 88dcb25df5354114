#include "tests/extended_real_results.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace korveld::extended_check {
namespace {

Extended widened(const Operand& operand) {
  switch (operand.kind) {
    case Kind::kSingle: {
      const auto bits = static_cast<std::uint32_t>(operand.bits);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return Extended{value};
    }
    case Kind::kDouble: {
      double value;
      std::memcpy(&value, &operand.bits, sizeof value);
      return Extended{value};
    }
    case Kind::kExtended:
      break;
  }
  return operand.extended;
}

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

Outcome outcome_of(ArithmeticFault fault, Extended result) {
  Outcome outcome;
  outcome.error = error_number(fault);
  if (fault != ArithmeticFault::kNone) return outcome;
  outcome.sign_exponent = result.sign_exponent();
  outcome.significand = result.significand();
  float stored;
  outcome.float_error = error_number(round_to_float(result, stored));
  if (outcome.float_error == 0) {
    std::memcpy(&outcome.float_bits, &stored, sizeof stored);
  }
  return outcome;
}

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

PairResults own_results(const Operand& a, const Operand& b) {
  PairResults results;
  const Extended x = widened(a);
  const Extended y = widened(b);
  Extended result;
  results.outcome[kWidenA] = outcome_of(ArithmeticFault::kNone, x);
  results.outcome[kWidenB] = outcome_of(ArithmeticFault::kNone, y);
  results.outcome[kAdd] = outcome_of(add(x, y, result), result);
  results.outcome[kSubtract] = outcome_of(subtract(x, y, result), result);
  results.outcome[kMultiply] = outcome_of(multiply(x, y, result), result);
  results.outcome[kDivide] = outcome_of(divide(x, y, result), result);
  const bool comparisons[] = {x == y, x != y, x<y, x <= y, x> y, x >= y};
  results.comparisons = 0;
  for (int bit = 0; bit < 6; ++bit) {
    if (comparisons[bit]) results.comparisons |= 1u << bit;
  }
  return results;
}

std::string operand_text(const Operand& operand) {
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
  if (text.size() == 23 && text.substr(0, 2) == "x:" && text[6] == ':' &&
      parse_hex(text.substr(2, 4), value) &&
      parse_hex(text.substr(7), significand)) {
    return extended_operand(static_cast<std::uint16_t>(value), significand);
  }
  return std::nullopt;
}

std::string results_text(const PairResults& results) {
  std::string text;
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

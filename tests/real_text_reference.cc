#include "tests/real_text_reference.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace korveld {
namespace {

// A whole number in base 10^9, least significant limb first.
using BigNumber = std::vector<std::uint32_t>;
constexpr std::uint64_t kLimbBase = 1'000'000'000;

BigNumber times(const BigNumber& number, std::uint32_t factor) {
  BigNumber product;
  std::uint64_t carry = 0;
  for (const std::uint32_t limb : number) {
    const std::uint64_t part = limb * std::uint64_t{factor} + carry;
    product.push_back(static_cast<std::uint32_t>(part % kLimbBase));
    carry = part / kLimbBase;
  }
  while (carry != 0) {
    product.push_back(static_cast<std::uint32_t>(carry % kLimbBase));
    carry /= kLimbBase;
  }
  return product;
}

// base^0 .. base^largest.
std::vector<BigNumber> powers_of(std::uint32_t base, int largest) {
  std::vector<BigNumber> powers{BigNumber{1}};
  for (int k = 1; k <= largest; ++k)
    powers.push_back(times(powers.back(), base));
  return powers;
}

std::string decimal_text(const BigNumber& number) {
  std::string text = std::to_string(number.back());
  for (auto limb = number.rbegin() + 1; limb != number.rend(); ++limb) {
    const std::string part = std::to_string(*limb);
    text += std::string(9 - part.size(), '0') + part;
  }
  return text;
}

// The exact value as its digits (no leading zeros) and the place of the
// decimal point: the number of digits before it, which may be zero,
// negative or beyond the last digit.
struct ExactDecimal {
  std::string digits;
  int point;
};

ExactDecimal exact_decimal(float value) {
  // |value| = significand * 2^exponent with a whole significand below 2^24.
  int frexp_exponent = 0;
  const double fraction =
      std::frexp(std::fabs(static_cast<double>(value)), &frexp_exponent);
  const auto significand = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  const int exponent = frexp_exponent - 24;

  // A Single has exponents from -172 (the smallest denormal) to 104 here.
  static const std::vector<BigNumber> kPowersOfTwo = powers_of(2, 104);
  static const std::vector<BigNumber> kPowersOfFive = powers_of(5, 172);
  if (exponent >= 0) {
    const std::string digits =
        decimal_text(times(kPowersOfTwo.at(exponent), significand));
    return {digits, static_cast<int>(digits.size())};
  }
  // significand / 2^k = significand * 5^k / 10^k
  const int k = -exponent;
  const std::string digits =
      decimal_text(times(kPowersOfFive.at(k), significand));
  return {digits, static_cast<int>(digits.size()) - k};
}

// Adds one in the last digit's place; nines carry to the left, and a carry
// out of the first digit leaves the single digit 1 a decade higher.
void add_one_to_last(std::string& digits, int& point) {
  for (auto digit = digits.rbegin(); digit != digits.rend(); ++digit) {
    if (*digit != '9') {
      ++*digit;
      return;
    }
    *digit = '0';
  }
  digits = "1";
  ++point;
}

void drop_trailing_zeros(std::string& digits) {
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
}

std::string two_figures(int number) {
  return std::string(1, static_cast<char>('0' + number / 10)) +
         static_cast<char>('0' + number % 10);
}

}  // namespace

std::string reference_real_text(float value) {
  const std::string sign = value < 0 ? "-" : " ";
  if (value == 0) return sign + "0";

  ExactDecimal exact = exact_decimal(value);
  std::string digits = exact.digits;
  int point = exact.point;

  // 16 leading digits, half up at the 17th.
  if (digits.size() < 17) digits.resize(17, '0');
  const bool sixteen_up = digits[16] >= '5';
  digits.resize(16);
  if (sixteen_up) add_one_to_last(digits, point);
  drop_trailing_zeros(digits);

  // 7 digits by the 8th alone.
  if (digits.size() > 7) {
    const bool seven_up = digits[7] >= '5';
    digits.resize(7);
    if (seven_up) add_one_to_last(digits, point);
    drop_trailing_zeros(digits);
  }

  const int n = static_cast<int>(digits.size());
  const int e = point - n;
  const int p = point;
  if (std::abs(e) > 7 || p > 7) {
    std::string text = sign + digits[0];
    if (n > 1) text += "." + digits.substr(1);
    const int power = p - 1;
    return text + "E" + (power < 0 ? "-" : "+") + two_figures(std::abs(power));
  }
  if (p >= n) return sign + digits + std::string(p - n, '0');
  if (p > 0) return sign + digits.substr(0, p) + "." + digits.substr(p);
  return sign + "." + std::string(-p, '0') + digits;
}

}  // namespace korveld

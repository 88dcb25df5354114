#include "tests/extended_real_check.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <utility>

namespace korveld::extended_check {
namespace {

static_assert(sizeof(long double) >= 10 && __LDBL_MANT_DIG__ == 64 &&
                  __LDBL_MAX_EXP__ == 16384,
              "the check needs the x87 80-bit long double");

__extension__ typedef unsigned __int128 Wide;
__extension__ typedef __int128 SignedWide;

constexpr std::uint64_t kLeadingBit = std::uint64_t{1} << 63;
constexpr std::uint16_t kSignBit = 0x8000;

// ---- Between operands and long double -------------------------------------

long double to_x87(const Operand& operand) {
  switch (operand.kind) {
    case Kind::kSingle: {
      const auto bits = static_cast<std::uint32_t>(operand.bits);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case Kind::kDouble: {
      double value;
      std::memcpy(&value, &operand.bits, sizeof value);
      return value;
    }
    case Kind::kExtended:
      break;
  }
  long double value = 0;
  const std::uint64_t significand = operand.extended.significand();
  const std::uint16_t sign_exponent = operand.extended.sign_exponent();
  std::memcpy(&value, &significand, 8);
  std::memcpy(reinterpret_cast<char*>(&value) + 8, &sign_exponent, 2);
  return value;
}

Operand from_x87(long double value) {
  std::uint64_t significand;
  std::uint16_t sign_exponent;
  std::memcpy(&significand, &value, 8);
  std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&value) + 8, 2);
  return extended_operand(sign_exponent, significand);
}

Outcome x87_stored(long double result) {
  Outcome outcome;
  const Operand bits = from_x87(result);
  outcome.sign_exponent = bits.extended.sign_exponent();
  outcome.significand = bits.extended.significand();
  const float stored = static_cast<float>(result);  // fstp to 32 bits
  if (std::isinf(stored)) {
    outcome.float_error = 6;  // only an overflow makes a finite value infinite
  } else {
    std::memcpy(&outcome.float_bits, &stored, sizeof stored);
  }
  return outcome;
}

long double x87_apply(Result operation, long double a, long double b) {
  switch (operation) {
    case kAdd:
      return a + b;
    case kSubtract:
      return a - b;
    case kMultiply:
      return a * b;
    default:
      return a / b;
  }
}

Outcome x87_outcome(Result operation, long double a, long double b) {
  const long double result = x87_apply(operation, a, b);
  if (std::isfinite(result)) return x87_stored(result);
  // Again, between clearing and reading the flags; the volatile operands and
  // result keep the operation there.
  volatile long double x = a;
  volatile long double y = b;
  std::feclearexcept(FE_ALL_EXCEPT);
  volatile long double again = x87_apply(operation, x, y);
  (void)again;
  const int flags = std::fetestexcept(FE_ALL_EXCEPT);
  Outcome outcome;
  if ((flags & FE_INVALID) != 0) {
    outcome.error = 6;
  } else if ((flags & FE_DIVBYZERO) != 0) {
    outcome.error = 11;
  } else if ((flags & FE_OVERFLOW) != 0) {
    outcome.error = 6;
  } else {
    outcome.error = -1;  // no flag: cannot be, and shows as a mismatch
  }
  return outcome;
}

// ---- Making operands ------------------------------------------------------

std::uint32_t random_float_bits(Random& random) {
  auto bits = static_cast<std::uint32_t>(random.next() >> 32);
  if (((bits >> 23) & 0xFF) == 0xFF) bits ^= 1u << 23;
  return bits;
}

std::uint64_t random_double_bits(Random& random) {
  std::uint64_t bits = random.next();
  if (((bits >> 52) & 0x7FF) == 0x7FF) bits ^= std::uint64_t{1} << 52;
  return bits;
}

// A value of `kind` with the unbiased exponent `exponent` and random lower
// bits, a denormal below the kind's normal range; an extended one when the
// kind cannot hold the exponent.
Operand with_exponent(Random& random, Kind kind, int exponent, bool negative) {
  const std::uint64_t bits = random.next();
  if (kind == Kind::kSingle && exponent >= -149 && exponent <= 127) {
    std::uint32_t word = negative ? 0x80000000u : 0;
    if (exponent >= -126) {
      word |= static_cast<std::uint32_t>(exponent + 127) << 23 |
              (static_cast<std::uint32_t>(bits) & 0x7FFFFF);
    } else {
      const int top = exponent + 149;
      word |=
          1u << top | (static_cast<std::uint32_t>(bits) & ((1u << top) - 1));
    }
    return single_operand(word);
  }
  if (kind != Kind::kExtended && exponent >= -1074 && exponent <= 1023) {
    std::uint64_t word = negative ? std::uint64_t{1} << 63 : 0;
    const std::uint64_t fraction_mask = (std::uint64_t{1} << 52) - 1;
    if (exponent >= -1022) {
      word |= static_cast<std::uint64_t>(exponent + 1023) << 52 |
              (bits & fraction_mask);
    } else {
      const int top = exponent + 1074;
      word |=
          std::uint64_t{1} << top | (bits & ((std::uint64_t{1} << top) - 1));
    }
    return double_operand(word);
  }
  exponent = std::clamp(exponent, -16445, 16383);
  const auto sign = static_cast<std::uint16_t>(negative ? kSignBit : 0);
  if (exponent >= -16382) {
    return extended_operand(
        static_cast<std::uint16_t>(sign | (exponent + 16383)),
        bits | kLeadingBit);
  }
  const int top = exponent + 16445;
  return extended_operand(
      sign, std::uint64_t{1} << top | (bits & ((std::uint64_t{1} << top) - 1)));
}

Kind random_kind(Random& random) {
  return static_cast<Kind>(random.between(0, 2));
}

Operand any_with_exponent(Random& random, int exponent) {
  return with_exponent(random, random_kind(random), exponent, random.coin());
}

int exponent_of(const Operand& operand) { return std::ilogb(to_x87(operand)); }

Operand negated(Operand operand) {
  switch (operand.kind) {
    case Kind::kSingle:
      operand.bits ^= 0x80000000u;
      break;
    case Kind::kDouble:
      operand.bits ^= std::uint64_t{1} << 63;
      break;
    case Kind::kExtended:
      operand.extended =
          Extended::from_bits(operand.extended.sign_exponent() ^ kSignBit,
                              operand.extended.significand());
      break;
  }
  return operand;
}

Operand extended_with(int exponent, std::uint64_t significand, bool negative) {
  return extended_operand(static_cast<std::uint16_t>((negative ? kSignBit : 0) |
                                                     (exponent + 16383)),
                          significand);
}

// The inverse of an odd number modulo 2^64 (Newton's iteration).
std::uint64_t inverse_mod_2_64(std::uint64_t odd) {
  std::uint64_t inverse = odd;
  for (int i = 0; i < 5; ++i) inverse *= 2 - odd * inverse;
  return inverse;
}

// The inverse of `value` modulo the odd `modulus` (extended Euclid).
std::uint64_t inverse_mod(std::uint64_t value, std::uint64_t modulus) {
  SignedWide r0 = modulus;
  SignedWide r1 = value % modulus;
  SignedWide t0 = 0;
  SignedWide t1 = 1;
  while (r1 != 0) {
    const SignedWide q = r0 / r1;
    std::swap(r0, r1);
    r1 -= q * r0;
    std::swap(t0, t1);
    t1 -= q * t0;
  }
  if (t0 < 0) t0 += modulus;
  return static_cast<std::uint64_t>(t0);
}

// ---- The families ---------------------------------------------------------

void random_singles(Random& random, Operand& a, Operand& b) {
  a = single_operand(random_float_bits(random));
  b = single_operand(random_float_bits(random));
}

void random_doubles(Random& random, Operand& a, Operand& b) {
  a = double_operand(random_double_bits(random));
  b = double_operand(random_double_bits(random));
}

// Any finite 80-bit value, denormals one in sixteen.
Operand random_extended(Random& random) {
  const std::uint64_t choice = random.next();
  auto biased = static_cast<std::uint16_t>(choice & 0x7FFF);
  if (biased == 0x7FFF) biased = 0x7FFE;
  if (((choice >> 16) & 15) == 0) biased = 0;
  std::uint64_t significand = random.next();
  significand =
      biased == 0 ? significand & ~kLeadingBit : significand | kLeadingBit;
  const auto sign =
      static_cast<std::uint16_t>(((choice >> 20) & 1) != 0 ? kSignBit : 0);
  return extended_operand(static_cast<std::uint16_t>(sign | biased),
                          significand);
}

void random_extendeds(Random& random, Operand& a, Operand& b) {
  a = random_extended(random);
  b = random_extended(random);
}

// Singles, doubles and extended values of every mix, of magnitudes the
// conversion meets and beyond a single's range.
void moderate_mixed(Random& random, Operand& a, Operand& b) {
  a = any_with_exponent(random, random.between(-160, 160));
  b = any_with_exponent(random, random.between(-160, 160));
}

void exponent_gaps(Random& random, Operand& a, Operand& b) {
  const int exponent = random.between(-120, 120);
  a = any_with_exponent(random, exponent);
  b = any_with_exponent(random, exponent - random.between(0, 140));
  if (random.coin()) std::swap(a, b);
}

// b close to a, so that a - b (or a + b, with the sign turned) cancels.
void cancellations(Random& random, Operand& a, Operand& b) {
  a = any_with_exponent(random, random.between(-100, 100));
  b = a;
  const int mode = random.between(0, 2);
  const long double value = to_x87(a);
  if (mode == 2 && a.kind != Kind::kSingle) {
    // The rounding error of a narrower form of the same value.
    b = a.kind == Kind::kExtended && random.coin()
            ? Operand{Kind::kDouble, 0, Extended{}}
            : Operand{Kind::kSingle, 0, Extended{}};
    if (b.kind == Kind::kDouble) {
      const double narrow = static_cast<double>(value);
      std::memcpy(&b.bits, &narrow, sizeof narrow);
    } else {
      const float narrow = static_cast<float>(value);
      std::uint32_t word;
      std::memcpy(&word, &narrow, sizeof word);
      b.bits = word;
      if (std::isinf(narrow)) b = a;
    }
  } else if (mode == 1) {
    // New random low bits.
    const int width = a.kind == Kind::kSingle   ? 23
                      : a.kind == Kind::kDouble ? 52
                                                : 63;
    const std::uint64_t mask =
        (std::uint64_t{1} << random.between(1, width)) - 1;
    if (a.kind == Kind::kExtended) {
      b.extended = Extended::from_bits(
          a.extended.sign_exponent(),
          (a.extended.significand() & ~mask) | (random.next() & mask));
    } else {
      b.bits = (a.bits & ~mask) | (random.next() & mask);
    }
  } else {
    // A few units in the last place apart.
    const int step = random.between(-4, 4);
    if (a.kind == Kind::kExtended) {
      std::uint64_t significand = a.extended.significand() + step;
      if ((significand & kLeadingBit) == 0)
        significand = a.extended.significand();
      b.extended = Extended::from_bits(a.extended.sign_exponent(), significand);
    } else {
      b.bits = a.bits + step;
      if (a.kind == Kind::kSingle) b.bits &= 0xFFFFFFFFu;
      if (!std::isfinite(to_x87(b))) b = a;
    }
  }
  if (random.coin()) b = negated(b);
  if (random.coin()) std::swap(a, b);
}

// A Single the conversion would hold: a coordinate in metres, a pixel
// position, a shift, or any value of moderate size.
float conversion_single(Random& random) {
  switch (random.between(0, 3)) {
    case 0:  // kilometres with three decimals, times 1000
      return static_cast<float>(
          static_cast<long double>(random.between(-99999999, 99999999) /
                                   1000.0) *
          1000.0);
    case 1:  // a pixel position with up to three decimals
      return static_cast<float>(random.between(0, 99999999) / 1000.0);
    case 2:  // a shift
      return static_cast<float>(random.between(-99999, 99999) / 100.0);
    default: {
      const std::uint64_t bits = random.next();
      return std::ldexp(static_cast<float>(bits >> 40),
                        random.between(-40, 10));
    }
  }
}

long double x87_operation(int operation, long double a, long double b) {
  switch (operation) {
    case 0:
      return a + b;
    case 1:
      return a - b;
    case 2:
      return a * b;
    default:
      return b == 0 ? a - b : a / b;
  }
}

// Extended intermediates of the kind the conversion divides: each operand
// an operation's 64-bit result on two Singles (or on a double and 1000).
void extended_results(Random& random, Operand& a, Operand& b) {
  Operand* operands[2] = {&a, &b};
  for (Operand* operand : operands) {
    if (random.between(0, 7) == 0) {
      const double kilometres = random.between(-99999999, 99999999) / 1000.0;
      *operand = from_x87(static_cast<long double>(kilometres) * 1000.0);
    } else {
      const long double x = conversion_single(random);
      const long double y = conversion_single(random);
      *operand = from_x87(x87_operation(random.between(0, 3), x, y));
    }
  }
}

// Single-format values at the edges: denormals, the smallest normals, the
// largest values; and pairs whose products or quotients land at the edges
// of the single range, where the store underflows or overflows.
float single_edge(Random& random) {
  const std::uint32_t low = static_cast<std::uint32_t>(random.next()) & 0xFF;
  std::uint32_t bits;
  switch (random.between(0, 5)) {
    case 0:  // denormal
      bits = static_cast<std::uint32_t>(random.next()) & 0x7FFFFF;
      break;
    case 1:  // a few from the smallest normal, either side
      bits = 0x00800000u + (low & 7) - 4;
      break;
    case 2:  // the largest and just below
      bits = 0x7F7FFFFFu - (low & 7);
      break;
    case 3:  // powers of two, and all ones in the fraction
      bits = (low & 0xFE) << 23 | (random.coin() ? 0 : 0x7FFFFF);
      break;
    case 4:  // a tiny denormal
      bits = low & 7;
      break;
    default:
      bits = random_float_bits(random);
  }
  if (random.coin()) bits |= 0x80000000u;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// b chosen so that a * b or a / b lands around 2^target.
Operand towards(Random& random, const Operand& a, int target, Kind kind) {
  const int exponent = exponent_of(a);
  const int shift = random.between(-1, 1);
  return with_exponent(
      random, kind,
      random.coin() ? target - exponent + shift : exponent - target + shift,
      random.coin());
}

const int kSingleEdges[] = {128, 127, -126, -127, -149, -150, -151, -140};

void single_edges(Random& random, Operand& a, Operand& b) {
  const float first = single_edge(random);
  std::uint32_t bits;
  std::memcpy(&bits, &first, sizeof bits);
  a = single_operand(bits);
  switch (random.between(0, 2)) {
    case 0: {
      const float second = single_edge(random);
      std::memcpy(&bits, &second, sizeof bits);
      b = single_operand(bits);
      break;
    }
    case 1:
      if (first == 0) a = single_operand(0x3F800000u);
      b = towards(random, a, kSingleEdges[random.between(0, 7)],
                  random_kind(random));
      break;
    default:  // sums near the largest single
      a = with_exponent(random, random_kind(random), 127, random.coin());
      b = with_exponent(random, random_kind(random),
                        127 - random.between(0, 30), random.coin());
  }
  if (random.coin()) std::swap(a, b);
}

// Doubles at their own edges, and doubles whose products with 1000 or with
// each other end near the single range's edges.
void double_edges(Random& random, Operand& a, Operand& b) {
  switch (random.between(0, 3)) {
    case 0:  // denormal, smallest and largest doubles
      a = with_exponent(random, Kind::kDouble, random.between(-1074, -1020),
                        random.coin());
      b = with_exponent(random, Kind::kDouble,
                        random.coin() ? random.between(-1074, -1020)
                                      : random.between(1015, 1023),
                        random.coin());
      break;
    case 1: {  // a coordinate times 1000 near the single's overflow
      a = with_exponent(random, Kind::kDouble, random.between(116, 118),
                        random.coin());
      const double thousand = 1000;
      std::uint64_t bits;
      std::memcpy(&bits, &thousand, sizeof bits);
      b = double_operand(bits);
      break;
    }
    default:
      a = with_exponent(random, Kind::kDouble, random.between(-300, 300),
                        random.coin());
      b = towards(random, a, kSingleEdges[random.between(0, 7)], Kind::kDouble);
  }
  if (random.coin()) std::swap(a, b);
}

// Extended operands whose results overflow the 80-bit format or underflow
// into its denormals.
void extended_edges(Random& random, Operand& a, Operand& b) {
  static const int kTargets[] = {16384,  16383,  -16382, -16383,
                                 -16420, -16445, -16446, -16447};
  const int target = kTargets[random.between(0, 7)];
  if (random.between(0, 3) == 0) {  // sums and differences near the largest
    a = with_exponent(random, Kind::kExtended, 16383, random.coin());
    b = with_exponent(random, Kind::kExtended, 16383 - random.between(0, 70),
                      random.coin());
  } else if (random.coin()) {  // products
    const int low = std::max(-16445, target - 16383);
    const int high = std::min(16383, target + 16445);
    const int exponent = random.between(low, high);
    a = with_exponent(random, Kind::kExtended, exponent, random.coin());
    b = with_exponent(random, Kind::kExtended,
                      target - exponent + random.between(-1, 0), random.coin());
  } else {  // quotients
    const int low = std::max(-16445, target - 16445);
    const int high = std::min(16383, target + 16383);
    const int exponent = random.between(low, high);
    a = with_exponent(random, Kind::kExtended, exponent, random.coin());
    b = with_exponent(random, Kind::kExtended,
                      exponent - target + random.between(-1, 1), random.coin());
  }
  if (random.coin()) std::swap(a, b);
}

// Exact results at or a few units beside the midpoint between two 64-bit
// neighbours, or beside an exact value.
void midpoints_64(Random& random, Operand& a, Operand& b) {
  const int exponent = random.between(-60, 60);
  const std::int64_t delta = random.between(-2, 2);
  switch (random.between(0, 3)) {
    case 0: {  // a sum whose smaller term reaches just past 64 bits
      static const std::uint64_t kTails[] = {
          kLeadingBit, kLeadingBit + 1, ~std::uint64_t{0}, kLeadingBit | 0xFF,
          kLeadingBit | (std::uint64_t{1} << 62)};
      a = extended_with(exponent, random.next() | kLeadingBit, random.coin());
      std::uint64_t tail = kTails[random.between(0, 4)];
      if (random.coin())
        tail = kLeadingBit | (random.next() & ~std::uint64_t{0xFFFF});
      b = extended_with(exponent - random.between(62, 67), tail, random.coin());
      break;
    }
    case 1: {  // an 80-bit product whose low 64 bits are chosen
      const std::uint64_t first = random.next() | kLeadingBit | 1;
      const std::uint64_t low = (random.next() & (std::uint64_t{3} << 62)) +
                                static_cast<std::uint64_t>(delta);
      const std::uint64_t second =
          (low * inverse_mod_2_64(first)) | kLeadingBit;
      a = extended_with(exponent, first, random.coin());
      b = extended_with(random.between(-60, 60), second, random.coin());
      break;
    }
    case 2: {  // a product of doubles whose low 42 bits are chosen
      const std::uint64_t hidden = std::uint64_t{1} << 52;
      const std::uint64_t low_mask = (std::uint64_t{1} << 42) - 1;
      const std::uint64_t first = hidden | (random.next() & (hidden - 1)) | 1;
      const std::uint64_t low =
          ((random.next() & 3) << 40) + static_cast<std::uint64_t>(delta);
      const std::uint64_t second = hidden |
                                   (random.next() & (hidden - 1) & ~low_mask) |
                                   ((low * inverse_mod_2_64(first)) & low_mask);
      a = with_exponent(random, Kind::kDouble, exponent, random.coin());
      b = with_exponent(random, Kind::kDouble, random.between(-60, 60),
                        random.coin());
      a.bits = (a.bits & ~(hidden - 1)) | (first & (hidden - 1));
      b.bits = (b.bits & ~(hidden - 1)) | (second & (hidden - 1));
      break;
    }
    default: {  // a quotient whose remainder is tiny or just below the divisor
      for (;;) {
        const std::uint64_t divisor = random.next() | kLeadingBit | 1;
        const int extra = random.between(64, 65);
        const std::uint64_t power =
            static_cast<std::uint64_t>((Wide{1} << extra) % divisor);
        const std::uint64_t small =
            static_cast<std::uint64_t>(random.between(1, 4));
        const std::uint64_t remainder = random.coin() ? small : divisor - small;
        const std::uint64_t dividend = static_cast<std::uint64_t>(
            Wide{remainder} * inverse_mod(power, divisor) % divisor);
        std::uint64_t chosen = dividend;
        if ((chosen & kLeadingBit) == 0) {
          if (Wide{chosen} + divisor > ~std::uint64_t{0}) continue;
          chosen += divisor;
        }
        a = extended_with(exponent, chosen, random.coin());
        b = extended_with(random.between(-60, 60), divisor, random.coin());
        break;
      }
    }
  }
}

// Results at or near the midpoint between two Singles, where rounding first
// to 64 bits decides how the store rounds.
void midpoints_24(Random& random, Operand& a, Operand& b) {
  int exponent;
  switch (random.between(0, 9)) {
    case 0:
      exponent = random.between(-152, -124);
      break;
    case 1:
      exponent = 127;
      break;
    default:
      exponent = random.between(-30, 30);
  }
  // A midpoint between two Singles, or a unit of 2^-64 beside it.
  const std::uint64_t midpoint_significand =
      ((random.next() & 0xFFFFFF0000000000u) | kLeadingBit |
       (std::uint64_t{1} << 39)) +
      static_cast<std::uint64_t>(random.between(-1, 1));
  const Operand midpoint =
      extended_with(exponent, midpoint_significand, random.coin());
  switch (random.between(0, 3)) {
    case 0: {  // Singles of few bits, whose exact products and sums tie
      for (Operand* operand : {&a, &b}) {
        std::uint32_t fraction = 0;
        for (int i = random.between(0, 3); i > 0; --i) {
          fraction |= 1u << random.between(0, 22);
        }
        const auto biased =
            static_cast<std::uint32_t>(random.between(100, 154));
        *operand = single_operand((random.coin() ? 0x80000000u : 0) |
                                  biased << 23 | fraction);
      }
      break;
    }
    case 1:  // the midpoint plus a term below its 64 bits
      a = midpoint;
      b = with_exponent(random, random_kind(random),
                        exponent - random.between(63, 72), random.coin());
      break;
    case 2: {  // a * (midpoint / a)
      a = any_with_exponent(random, random.between(-30, 30));
      b = from_x87(to_x87(midpoint) / to_x87(a));
      break;
    }
    default:  // (midpoint * b) / b
      b = any_with_exponent(random, random.between(-30, 30));
      a = from_x87(to_x87(midpoint) * to_x87(b));
  }
  if (random.coin()) std::swap(a, b);
}

}  // namespace

Random::Random(std::uint64_t seed) {
  for (std::uint64_t& word : state_) {
    seed += 0x9E3779B97F4A7C15u;
    std::uint64_t z = seed;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
    word = z ^ (z >> 31);
  }
}

std::uint64_t Random::next() {
  const auto rotate = [](std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
  };
  const std::uint64_t result = rotate(state_[1] * 5, 7) * 9;
  const std::uint64_t t = state_[1] << 17;
  state_[2] ^= state_[0];
  state_[3] ^= state_[1];
  state_[1] ^= state_[2];
  state_[0] ^= state_[3];
  state_[2] ^= t;
  state_[3] = rotate(state_[3], 45);
  return result;
}

int Random::between(int low, int high) {
  const auto span = static_cast<std::uint64_t>(high - low) + 1;
  return low + static_cast<int>((next() >> 32) % span);
}

PairResults x87_results(const Operand& a, const Operand& b) {
  PairResults results;
  const long double x = to_x87(a);
  const long double y = to_x87(b);
  results.outcome[kWidenA] = x87_stored(x);
  results.outcome[kWidenB] = x87_stored(y);
  for (Result operation : {kAdd, kSubtract, kMultiply, kDivide}) {
    results.outcome[operation] = x87_outcome(operation, x, y);
  }
  const bool comparisons[] = {x == y, x != y, x<y, x <= y, x> y, x >= y};
  results.comparisons = 0;
  for (int bit = 0; bit < 6; ++bit) {
    if (comparisons[bit]) results.comparisons |= 1u << bit;
  }
  return results;
}

const Family kFamilies[] = {
    {"random singles", random_singles},
    {"random doubles", random_doubles},
    {"random extended", random_extendeds},
    {"mixed kinds, moderate range", moderate_mixed},
    {"wide exponent gaps", exponent_gaps},
    {"cancellations", cancellations},
    {"extended results of singles", extended_results},
    {"single range edges", single_edges},
    {"double range edges", double_edges},
    {"extended range edges", extended_edges},
    {"near 64-bit midpoints", midpoints_64},
    {"near single midpoints", midpoints_24},
};
const int kFamilyCount = sizeof kFamilies / sizeof kFamilies[0];

std::uint64_t check_pairs(int family, std::uint64_t seed, std::uint64_t pairs,
                          std::string* first_mismatch) {
  // Per thread: Windows starts each thread at 53-bit precision.
  set_x87_extended_precision();
  Random random(seed);
  std::uint64_t mismatches = 0;
  Operand a;
  Operand b;
  for (std::uint64_t i = 0; i < pairs; ++i) {
    kFamilies[family].make(random, a, b);
    const PairResults x87 = x87_results(a, b);
    // Both the type's operations and the integer forms, which are the
    // same functions unless the type runs on the x87.
    for (Arithmetic arithmetic : kArithmetics) {
      if (arithmetic == Arithmetic::kIntegers && !KORVELD_EXTENDED_ON_X87) {
        continue;
      }
      const PairResults own = own_results(a, b, arithmetic);
      if (own == x87) continue;
      if (mismatches++ == 0 && first_mismatch != nullptr) {
        *first_mismatch = std::string(arithmetic_name(arithmetic)) + ": " +
                          describe_mismatch(a, b, own, x87);
      }
      break;
    }
  }
  return mismatches;
}

std::string describe_mismatch(const Operand& a, const Operand& b,
                              const PairResults& own, const PairResults& x87) {
  return operand_text(a) + " " + operand_text(b) + "\n    own " +
         results_text(own) + "\n    x87 " + results_text(x87);
}

void set_x87_extended_precision() {
  std::uint16_t control;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  // Bits 8-9: precision (11 = 64 bits); bits 10-11: rounding (00 = nearest).
  control = static_cast<std::uint16_t>((control & ~0x0F00) | 0x0300);
  __asm__ volatile("fldcw %0" : : "m"(control));
}

}  // namespace korveld::extended_check

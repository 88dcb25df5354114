// Checks Extended against the x87's own 80-bit arithmetic (long double with
// 64-bit precision control) on pairs of operands from families of hard and
// random cases. Only built where long double is the x87 format (x86-64).
//
// Each family is a generator driven by a seeded random stream, so a family
// and a seed always give the same pairs.
#ifndef KORVELD_TESTS_EXTENDED_REAL_CHECK_H_
#define KORVELD_TESTS_EXTENDED_REAL_CHECK_H_

#include <cstdint>
#include <string>

#include "tests/extended_real_results.h"

namespace korveld::extended_check {

// xoshiro256**, seeded through splitmix64.
class Random {
 public:
  explicit Random(std::uint64_t seed);
  std::uint64_t next();
  // Uniform in [low, high].
  int between(int low, int high);
  bool coin() { return (next() >> 63) != 0; }

 private:
  std::uint64_t state_[4];
};

// The same results as own_results, computed by the x87. A fault is told by
// the exception flags the x87 raised, classified in the program's order:
// invalid operation (6) before division by zero (11) before overflow (6).
PairResults x87_results(const Operand& a, const Operand& b);

struct Family {
  const char* name;
  void (*make)(Random& random, Operand& a, Operand& b);
};
extern const Family kFamilies[];
extern const int kFamilyCount;

// Compares own_results with x87_results on `pairs` pairs of family
// `family` from the stream seeded with `seed`. Returns the number of pairs
// that differ; the first is described in `first_mismatch`, if given.
std::uint64_t check_pairs(int family, std::uint64_t seed, std::uint64_t pairs,
                          std::string* first_mismatch);

// "x:... s:...\n    own ...\n    x87 ...": a pair and both results.
std::string describe_mismatch(const Operand& a, const Operand& b,
                              const PairResults& own, const PairResults& x87);

// Sets the calling thread's x87 to 64-bit precision and rounding to
// nearest, as the older system ran it (Linux starts a program so; Windows
// may start it at 53 bits), leaving the exception masks as they are.
// check_pairs() calls it for its thread.
void set_x87_extended_precision();

}  // namespace korveld::extended_check

#endif  // KORVELD_TESTS_EXTENDED_REAL_CHECK_H_

// Extended on every platform against results the x87 gave: the pairs of
// tests/extended_real_golden.txt, written by
// `extended_real_full_check --golden FILE 256` on x86-64. Each line holds
// the family, the two operands and the results as results_text writes them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/extended_real_results.h"

namespace korveld::extended_check {
namespace {

TEST(ExtendedRealGolden, MatchesTheX87Results) {
  std::ifstream file(KORVELD_EXTENDED_GOLDEN);
  ASSERT_TRUE(file) << "cannot read " << KORVELD_EXTENDED_GOLDEN;
  int pairs = 0;
  int mismatches = 0;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string family;
    std::string first;
    std::string second;
    fields >> family >> first >> second;
    std::string expected;
    std::getline(fields, expected);
    const auto a = parse_operand(first);
    const auto b = parse_operand(second);
    ASSERT_TRUE(a && b && expected.size() > 1) << "bad line: " << line;
    ++pairs;
    for (Arithmetic arithmetic : kArithmetics) {
      const std::string actual = results_text(own_results(*a, *b, arithmetic));
      if (actual != expected.substr(1) && ++mismatches <= 10) {
        ADD_FAILURE() << arithmetic_name(arithmetic) << " operations, family "
                      << family << ": " << first << " " << second << "\n  own "
                      << actual << "\n  x87 " << expected.substr(1);
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_GE(pairs, 3000);
}

}  // namespace
}  // namespace korveld::extended_check

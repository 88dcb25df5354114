// A fixed sample of the full check (extended_real_full_check): the first
// chunks of every family, compared with the x87 bit for bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/extended_real_check.h"

namespace korveld::extended_check {
namespace {

// The full check's chunks: 2^16 pairs each, chunk n of family n mod the
// family count, seeded with n.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 16;
#ifdef KORVELD_SANITIZED_BUILD
constexpr int kChunksPerFamily = 1;
#else
constexpr int kChunksPerFamily = 4;
#endif

TEST(ExtendedRealSample, MatchesTheX87) {
  set_x87_extended_precision();
  for (int family = 0; family < kFamilyCount; ++family) {
    for (int k = 0; k < kChunksPerFamily; ++k) {
      const std::uint64_t chunk = static_cast<std::uint64_t>(family) +
                                  static_cast<std::uint64_t>(k) * kFamilyCount;
      std::string first;
      EXPECT_EQ(check_pairs(family, chunk, kChunk, &first), 0u)
          << kFamilies[family].name << ", chunk " << chunk << ": " << first;
    }
  }
}

}  // namespace
}  // namespace korveld::extended_check

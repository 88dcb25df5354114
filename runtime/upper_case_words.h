// Eight bytes of a name at a time, letters upper-cased, for hashing and
// comparing names ignoring letter case without a step per byte:
//   upper_case_word(load_word("a1.tab.x")) == load_word("A1.TAB.X")
#ifndef KORVELD_RUNTIME_UPPER_CASE_WORDS_H_
#define KORVELD_RUNTIME_UPPER_CASE_WORDS_H_

#include <cstdint>
#include <cstring>

namespace korveld {

// The 8 bytes at `bytes` as one number, the first byte lowest on every
// host, so that a name hashes alike everywhere.
inline std::uint64_t load_word(const char* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// `word` with each byte a to z upper-cased, as upper_case() does it, and
// every other byte as it is: bit 7 of a byte's low seven bits plus 1Fh is
// set from 'a' on, plus 05h from '{' on; a byte with its own bit 7 set is
// no letter.
inline std::uint64_t upper_case_word(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  const std::uint64_t low_bits = word & (0x7f * kOnes);
  const std::uint64_t from_a = low_bits + (0x80 - 'a') * kOnes;
  const std::uint64_t past_z = low_bits + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t letters = (from_a ^ past_z) & ~word & (0x80 * kOnes);
  return word - (letters >> 2);  // 80h >> 2 is the 20h between the cases
}

}  // namespace korveld

#endif  // KORVELD_RUNTIME_UPPER_CASE_WORDS_H_

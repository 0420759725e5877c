#pragma once

#include <cstdint>
#include <cstring>

namespace vesk::transport {

// Tests on eight bytes at once, for the checks every byte of every head
// passes: a word that passes needs no look at its bytes one by one.

constexpr std::uint64_t kByteOnes = 0x0101010101010101;

inline std::uint64_t word_at(const char *bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether any of the eight bytes of `word` is below `bound` (at most 0x80).
template <unsigned kBound>
constexpr bool has_byte_below(std::uint64_t word) {
  static_assert(kBound <= 0x80, "the test is exact for bounds up to 0x80 only");
  constexpr std::uint64_t kHighBits = kByteOnes * 0x80;
  return ((word - kByteOnes * kBound) & ~word & kHighBits) != 0;
}

// Whether any of the eight bytes of `word` is `value`.
template <unsigned char kValue>
constexpr bool has_byte(std::uint64_t word) {
  return has_byte_below<1>(word ^ (kByteOnes * kValue));
}

}  // namespace vesk::transport

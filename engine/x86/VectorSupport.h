#pragma once

// What the vector code shares: the one place that says which instructions the processor has, and
// the one table that squeezes chosen bytes out of eight.
#include <immintrin.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace kolvarin::vector {

inline bool HaveSsse3() {
  static const bool have = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("popcnt");
  return have;
}

inline bool HaveAvx2() {
  static const bool have = HaveSsse3() && __builtin_cpu_supports("avx2");
  return have;
}

// For every set of kept bytes among eight, the shuffle that moves them to the front.
using Compaction8 = std::array<std::uint8_t, 8>;
constexpr std::array<Compaction8, 256> MakeCompactions8() {
  std::array<Compaction8, 256> table{};
  for (unsigned kept = 0; kept < table.size(); ++kept) {
    int to = 0;
    for (int from = 0; from < 8; ++from) {
      if ((kept >> from & 1) != 0) table[kept][to++] = static_cast<std::uint8_t>(from);
    }
  }
  return table;
}
inline constexpr std::array<Compaction8, 256> kCompactions8 = MakeCompactions8();

// The same for the high eight of sixteen bytes, so that they need no shift down first.
constexpr std::array<Compaction8, 256> MakeHighCompactions8() {
  std::array<Compaction8, 256> table = MakeCompactions8();
  for (Compaction8& shuffle : table) {
    for (std::uint8_t& from : shuffle) from = static_cast<std::uint8_t>(from + 8);
  }
  return table;
}
inline constexpr std::array<Compaction8, 256> kHighCompactions8 = MakeHighCompactions8();

// How many bytes each set keeps: a load is cheaper than a population count here.
constexpr std::array<std::uint8_t, 256> MakeCounts8() {
  std::array<std::uint8_t, 256> table{};
  for (unsigned kept = 0; kept < table.size(); ++kept) {
    for (unsigned bits = kept; bits != 0; bits &= bits - 1) ++table[kept];
  }
  return table;
}
inline constexpr std::array<std::uint8_t, 256> kCounts8 = MakeCounts8();

// A bit for each of the sixteen bytes that is a space or a full stop, the bytes the conversion
// drops. One lookup by a byte's low four bits gives the one dropped byte that has them; a byte that
// differs from it is kept (bytes from 0x80 on look up 0).
__attribute__((target("ssse3"), always_inline)) inline unsigned DroppedBytes(__m128i bytes) {
  const __m128i droppedByLowBits = _mm_setr_epi8(' ', -128, -128, -128, -128, -128, -128, -128,
                                                 -128, -128, -128, -128, -128, -128, '.', -128);
  return static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_shuffle_epi8(droppedByLowBits, bytes), bytes)));
}

// Moves the bytes of the low (or high) eight of `bytes` that `kept` marks to `row`, and counts
// them. Stores 8 bytes at `row` whatever it keeps.
template <bool kHigh>
__attribute__((target("ssse3"), always_inline)) inline std::size_t Squeeze8(__m128i bytes,
                                                                            unsigned kept,
                                                                            char* row) {
  const auto& table = kHigh ? kHighCompactions8 : kCompactions8;
  _mm_storel_epi64(
      reinterpret_cast<__m128i*>(row),
      _mm_shuffle_epi8(bytes,
                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(table[kept].data()))));
  return kCounts8[kept];
}

}  // namespace kolvarin::vector

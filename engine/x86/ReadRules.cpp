// The reading rules over a whole block: 64 bytes at a time are looked at for CR and Ctrl-Z and
// stored as they are; a step's one CR is squeezed out by storing the bytes after it again, one to
// the left, and where more stand, the copy goes on from just after the first. Text has a CR about
// once a line, so most steps copy 64 bytes with a handful of instructions.
#include <immintrin.h>

#include <cstdint>

#include "EngineSwitches.h"
#include "ReadRules.h"
#include "VectorPaths.h"
#include "VectorSupport.h"

namespace kolvarin {

namespace {

__attribute__((target("avx2,bmi"))) std::size_t ApplyAvx2(const char* from, std::size_t size,
                                                          char* to, bool& ended) {
  const __m256i returns = _mm256_set1_epi8(kCarriageReturn);
  const __m256i markers = _mm256_set1_epi8(kEndMarker);
  const char* in = from;
  char* out = to;
  const char* const end = from + size;
  // 64 bytes a step while 128 are left, for the second pair of loads below. Stores stay within
  // what the block fills: out + 64 + 63 < in + 128 <= the end.
  while (end - in >= 128) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 32));
    const __m256i lowSpecial =
        _mm256_or_si256(_mm256_cmpeq_epi8(low, returns), _mm256_cmpeq_epi8(low, markers));
    const __m256i highSpecial =
        _mm256_or_si256(_mm256_cmpeq_epi8(high, returns), _mm256_cmpeq_epi8(high, markers));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), high);
    const __m256i special = _mm256_or_si256(lowSpecial, highSpecial);
    if (_mm256_testz_si256(special, special) != 0) {
      in += 64;
      out += 64;
      continue;
    }
    const std::uint64_t at =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(lowSpecial)) |
        static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(highSpecial)))
            << 32;
    const std::size_t first = _tzcnt_u64(at);
    if (in[first] == kEndMarker) {
      ended = true;
      return static_cast<std::size_t>(out - to) + first;
    }
    if (_blsr_u64(at) == 0) {
      // The step's one CR, as a line's end has: the bytes after it, stored again one to the
      // left. What this stores past the step's 63 bytes the next step stores over.
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + first),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + first + 1)));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + first + 32),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + first + 33)));
      in += 64;
      out += 63;
      continue;
    }
    in += first + 1;  // past the first CR
    out += first;
  }
  // Never stores past what the block fills: out + 32 <= in + 32 <= the end.
  while (end - in >= 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in));
    const unsigned special = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(bytes, returns), _mm256_cmpeq_epi8(bytes, markers))));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
    if (special == 0) {
      in += 32;
      out += 32;
      continue;
    }
    const unsigned before = _tzcnt_u32(special);
    in += before;
    out += before;
    if (*in == kEndMarker) {
      ended = true;
      return static_cast<std::size_t>(out - to);
    }
    ++in;  // the CR
  }
  const std::size_t done = static_cast<std::size_t>(in - from);
  return ApplyReadRulesByteByByte(in, size - done, to, static_cast<std::size_t>(out - to), ended);
}

}  // namespace

std::size_t ApplyReadRulesVector(const char* from, std::size_t size, char* to, bool& ended) {
  if (vector::HaveAvx2() && !switches::PlainReadRules()) return ApplyAvx2(from, size, to, ended);
  return ApplyReadRulesByteByByte(from, size, to, 0, ended);
}

}  // namespace kolvarin

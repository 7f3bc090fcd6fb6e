// The reading rules over a whole block: 32 bytes at a time are looked at for CR and Ctrl-Z and
// stored as they are; where one stands, the copy goes on from just after it. Text has a CR about
// once a line, so most steps copy 32 bytes with a handful of instructions.
#include "ReadRules.h"

#include "TestSwitches.h"
#include "VectorSupport.h"

namespace kolvarin {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndMarker = '\x1a';

std::size_t ApplyByteByByte(const char* from, std::size_t size, char* to, std::size_t out,
                            bool& ended) {
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = from[i];
    if (byte == kEndMarker) {
      ended = true;
      break;
    }
    if (byte != kCarriageReturn) to[out++] = byte;
  }
  return out;
}

}  // namespace

}  // namespace kolvarin

#ifdef KOLVARIN_X86
#include <immintrin.h>

namespace kolvarin {

namespace {

__attribute__((target("avx2,bmi"))) std::size_t ApplyAvx2(const char* from, std::size_t size,
                                                          char* to, bool& ended) {
  const __m256i returns = _mm256_set1_epi8(kCarriageReturn);
  const __m256i markers = _mm256_set1_epi8(kEndMarker);
  const char* in = from;
  char* out = to;
  // Never stores past what the block fills: out + 32 <= in + 32 <= the end.
  for (const char* const last = size >= 32 ? from + size - 32 : nullptr; in <= last;) {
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
  return ApplyByteByByte(in, size - done, to, static_cast<std::size_t>(out - to), ended);
}

}  // namespace

std::size_t ApplyReadRules(const char* from, std::size_t size, char* to, bool& ended) {
  if (vector::HaveAvx2() && !switches::PlainReadRules()) return ApplyAvx2(from, size, to, ended);
  return ApplyByteByByte(from, size, to, 0, ended);
}

}  // namespace kolvarin

#else

namespace kolvarin {

std::size_t ApplyReadRules(const char* from, std::size_t size, char* to, bool& ended) {
  return ApplyByteByByte(from, size, to, 0, ended);
}

}  // namespace kolvarin

#endif

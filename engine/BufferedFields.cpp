/*
 * Packs record fields sixteen bytes at a time: a compile-time table of shuffles, indexed by the
 * bit mask of the bytes to keep, squeezes out spaces and full stops in one step.
 * ConvertBufferedFields decides whether that path may run and hands back `first` when it may not.
 * The vector loop works in the streams' own buffers and moves their positions once, after its last
 * field, so the caller can go on from the returned index. Without KOLVARIN_X86 nothing is
 * converted here.
 */
#include "BufferedFields.h"

#include "TestSwitches.h"
#include "VectorSupport.h"

#ifdef KOLVARIN_X86
#include <immintrin.h>

#include <array>
#include <cstdint>

namespace kolvarin {

namespace {

// FromDefinitionLine gives widths of 0 to 9, so a mask of kept bytes stays below 1 << 9 and within
// the table.
constexpr int kMaxWidth = 9;

// For every set of kept bytes among the first nine, the shuffle that moves them to the front.
using Shuffle = std::array<std::uint8_t, 16>;
constexpr std::array<Shuffle, 1 << kMaxWidth> MakeCompactions() {
  std::array<Shuffle, 1 << kMaxWidth> table{};
  for (unsigned kept = 0; kept < table.size(); ++kept) {
    Shuffle& shuffle = table[kept];
    shuffle.fill(0x80);  // zero
    int to = 0;
    for (int from = 0; from < kMaxWidth; ++from) {
      // Bit n stands for byte n: kept = 0b101 gives 0, 2 and then 0x80 throughout, which puts
      // bytes 0 and 2 side by side.
      if ((kept >> from & 1) != 0) shuffle[to++] = static_cast<std::uint8_t>(from);
    }
  }
  return table;
}
constexpr std::array<Shuffle, 1 << kMaxWidth> kCompactions = MakeCompactions();

__attribute__((target("ssse3,popcnt"))) std::size_t ConvertWithSsse3(TextStream& data,
                                                                     TextStream& output,
                                                                     const FieldLayout& layout,
                                                                     std::size_t first,
                                                                     char separator) {
  const std::string_view in = data.Buffered();
  const std::span<char> out = output.Room();
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  const __m128i spaces = _mm_set1_epi8(' ');
  const __m128i stops = _mm_set1_epi8('.');

  std::size_t read = 0;
  std::size_t written = 0;
  std::size_t field = first;
  for (; field < layout.count; ++field) {
    const std::size_t width = layout.widths[field];
    if (in.size() - read < width || out.size() - written < width + 1) break;

    // The slack behind both buffers makes these 16-byte accesses safe.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + read));
    // Width 3 gives 0b111, which masks off the later fields' bytes that the load also brought in;
    // width 0 gives 0, and just the separator is written.
    const unsigned inField = (1u << width) - 1;
    const unsigned lineFeed =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
    if ((lineFeed & inField) != 0) break;
    const unsigned dropped = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(bytes, spaces), _mm_cmpeq_epi8(bytes, stops))));
    const unsigned kept = inField & ~dropped;

    const __m128i shuffle =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(kCompactions[kept].data()));
    // All 16 bytes are stored, but `written` grows by the kept ones alone, so the separator and
    // the next field overwrite the zeros behind them.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out.data() + written),
                     _mm_shuffle_epi8(bytes, shuffle));
    written += static_cast<std::size_t>(_mm_popcnt_u32(kept));
    out[written++] = separator;
    read += width;
  }
  data.Consume(read);
  output.Commit(written);
  return field;
}

}  // namespace

std::size_t ConvertBufferedFields(TextStream& data, TextStream& output, const FieldLayout& layout,
                                  std::size_t first, char separator) {
  // A LF separator must become CR LF, which only the byte-by-byte path does.
  if (separator == '\n' || switches::FastestConverterPath() == ConverterPath::kBytes ||
      !vector::HaveSsse3())
    return first;
  return ConvertWithSsse3(data, output, layout, first, separator);
}

}  // namespace kolvarin

#else

namespace kolvarin {

std::size_t ConvertBufferedFields(TextStream&, TextStream&, const FieldLayout&, std::size_t first,
                                  char) {
  return first;
}

}  // namespace kolvarin

#endif

#include "BufferedFields.h"

#include <immintrin.h>

#include "EngineSwitches.h"
#include "VectorSupport.h"

namespace kolvarin {

namespace {

__attribute__((target("ssse3,popcnt"))) std::size_t ConvertWithSsse3(TextStream& data,
                                                                     TextStream& output,
                                                                     const FieldLayout& layout,
                                                                     std::size_t first,
                                                                     char separator) {
  const std::string_view in = data.Buffered();
  const std::span<char> out = output.Room();
  const __m128i lineFeeds = _mm_set1_epi8('\n');

  std::size_t read = 0;
  std::size_t written = 0;
  std::size_t field = first;
  for (; field < layout.count; ++field) {
    const std::size_t width = layout.widths[field];
    if (in.size() - read < width || out.size() - written < width + 1) break;

    // The slack behind both buffers makes these 16-byte loads and 8-byte stores safe.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + read));
    const unsigned inField = (1u << width) - 1;
    const unsigned lineFeed =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineFeeds)));
    if ((lineFeed & inField) != 0) break;
    const unsigned kept = inField & ~vector::DroppedBytes(bytes);

    written += vector::Squeeze8<false>(bytes, kept & 0xFF, out.data() + written);
    // A field's ninth byte, stored in any case and kept when its bit says so.
    out[written] = in[read + 8];
    written += kept >> 8;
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

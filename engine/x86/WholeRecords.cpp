// Whole records at once. The layout is the same for every record, so where each byte of a record
// lands in its row, and where every separator goes, is worked out once, before the first record.
// A record that lies whole in the data buffer, with its LF exactly where the layout ends it, is
// then converted 16 row bytes at a time: one shuffle places the record's bytes and leaves a gap
// for each separator, an OR fills the gaps in, and spaces and full stops are squeezed out 8 bytes
// at a time through the table the field path uses too. One check for LF covers the whole
// record. A record cut by the end of the data buffer is put back together beside it first, so that
// most records take this path; anything unusual is left to the field path, which defines the
// result.
#include "WholeRecords.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "EngineSwitches.h"
#include "VectorSupport.h"

namespace kolvarin {

namespace {

bool Dropped(char byte) { return byte == ' ' || byte == '.'; }

// Bytes as PutChar would store them, none of them a LF.
void PutCleaned(const char* bytes, std::size_t count, TextStream& output) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!Dropped(bytes[i])) output.PutChar(bytes[i]);
  }
}

}  // namespace

// The part of a record that the end of the buffer left: the fields wholly in `prefix` from the
// record's start, then the one it cuts, finished from the stream. The prefix holds no LF, so this
// takes exactly the bytes the field path would.
std::size_t WholeRecords::ContinueAfter(const char* prefix, std::size_t length, TextStream& data,
                                        TextStream& output) const {
  std::size_t used = 0;
  std::size_t field = 0;
  for (; field < layout_.count && used + layout_.widths[field] <= length; ++field) {
    PutCleaned(prefix + used, layout_.widths[field], output);
    output.PutChar(separator_);
    used += layout_.widths[field];
  }
  if (used < length) {
    const std::size_t inPrefix = length - used;
    PutCleaned(prefix + used, inPrefix, output);
    char rest[16];
    const int taken = data.GetString(rest, static_cast<int>(layout_.widths[field] - inPrefix + 1));
    if (taken > 0) PutCleaned(rest, static_cast<std::size_t>(taken), output);
    output.PutChar(separator_);
    ++field;
  }
  return field;
}

WholeRecords::WholeRecords(const FieldLayout& layout, char separator)
    : layout_(layout), separator_(separator) {
  for (std::size_t field = 0; field < layout.count; ++field) recordWidth_ += layout.widths[field];
  // A LF separator must become CR LF, which only PutChar does; a space or full stop as the
  // separator would be squeezed out with the field's own.
  if (switches::FastestConverterPath() != ConverterPath::kWholeRecords || !vector::HaveSsse3() ||
      layout.count == 0 || recordWidth_ > kMaxRecordWidth || separator == '\n' ||
      Dropped(separator)) {
    return;
  }
  usable_ = true;
  rowLength_ = recordWidth_ + layout.count;
  // Whole pairs; a spare chunk holds nothing.
  pairCount_ = (rowLength_ + 31) / 32;

  // Where each row byte comes from: a record byte, or -1 for a separator.
  std::array<int, kMaxRow> from{};
  std::size_t at = 0;
  int next = 0;
  for (std::size_t field = 0; field < layout.count; ++field) {
    for (int i = 0; i < layout.widths[field]; ++i) from[at++] = next++;
    from[at++] = -1;
  }
  for (std::size_t k = 0; k < 2 * pairCount_; ++k) {
    ChunkPair& pair = pairs_[k / 2];
    const std::size_t half = k % 2;
    if (half == 0) {
      pair.shuffle.fill(0x80);
      pair.separators.fill(' ');
    }
    const std::size_t begin = std::min(16 * k, rowLength_);
    const std::size_t end = std::min(begin + 16, rowLength_);
    int source = 0;
    for (std::size_t i = begin; i < end; ++i) {
      if (from[i] >= 0) {
        source = from[i];
        break;
      }
    }
    pair.source[half] = static_cast<std::uint16_t>(source);
    for (std::size_t i = begin; i < end; ++i) {
      const std::size_t lane = 16 * half + i - begin;
      if (from[i] >= 0) {
        pair.shuffle[lane] = static_cast<std::uint8_t>(from[i] - source);
        pair.separators[lane] = 0;
      } else {
        pair.separators[lane] = static_cast<std::uint8_t>(separator);
      }
    }
  }
}

// Build writes the record's row, without its LF, at `row`, and returns its length; it sets
// `lineFeed` when a LF stands among the record's bytes (the row is then garbage). Every record byte
// lands in the row once, and neither a separator nor a gap is a LF, so one look at each row chunk
// finds it. It reads up to 15 bytes past the record and writes up to 8 past the row; both ends
// have that room.
template <std::size_t kPairs>
struct WholeRecords::Row {
  __attribute__((target("ssse3,popcnt"))) static std::size_t Build(const ChunkPair* pairs,
                                                                   const ChunkPair* end,
                                                                   const char* record, char* row,
                                                                   bool& lineFeed);
};

template <std::size_t kPairs>
__attribute__((target("ssse3,popcnt"))) inline std::size_t WholeRecords::Row<kPairs>::Build(
    const ChunkPair* const pairs, const ChunkPair* const end, const char* record, char* row,
    bool& lineFeed) {
  const std::size_t count = kPairs != 0 ? kPairs : static_cast<std::size_t>(end - pairs);
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  __m128i anyLineFeed = _mm_setzero_si128();
  std::size_t written = 0;
#pragma GCC unroll 8
  for (const ChunkPair* pair = pairs; pair != pairs + count; ++pair) {
    for (std::size_t half = 0; half < 2; ++half) {
      const __m128i bytes = _mm_or_si128(
          _mm_shuffle_epi8(
              _mm_loadu_si128(reinterpret_cast<const __m128i*>(record + pair->source[half])),
              _mm_load_si128(reinterpret_cast<const __m128i*>(&pair->shuffle[16 * half]))),
          _mm_load_si128(reinterpret_cast<const __m128i*>(&pair->separators[16 * half])));
      anyLineFeed = _mm_or_si128(anyLineFeed, _mm_cmpeq_epi8(bytes, lineFeeds));
      const unsigned kept = ~vector::DroppedBytes(bytes) & 0xFFFF;
      written += vector::Squeeze8<false>(bytes, kept & 0xFF, row + written);
      written += vector::Squeeze8<true>(bytes, kept >> 8, row + written);
    }
  }
  lineFeed = _mm_movemask_epi8(anyLineFeed) != 0;
  return written;
}

// One record after another with the row builder inlined, so that its constants stay in
// registers: what a record costs beyond its bytes is a few instructions. Run below flattens it, so
// that the builder is inlined where its instructions are allowed.
template <WholeRecords::RowBuilder BuildRow>
inline std::size_t WholeRecords::RunRecords(std::string_view data, std::span<char> room,
                                            std::size_t& written) const {
  const std::size_t width = recordWidth_;
  const std::size_t recordLength = width + 1;
  // As many as surely fit, counted once: the loop then looks at nothing else.
  std::size_t records =
      std::min(data.size() / recordLength, (room.size() - written) / (rowLength_ + 2));
  const char* record = data.data();
  char* row = room.data() + written;
  // Locals, which the rows' stores cannot be taken to change.
  const ChunkPair* const pairs = pairs_.data();
  const ChunkPair* const pairsEnd = pairs + pairCount_;
  for (; records > 0; --records) {
    if (record[width] != '\n') break;
    bool lineFeed = false;
    const std::size_t length = BuildRow(pairs, pairsEnd, record, row, lineFeed);
    if (lineFeed) break;
    std::memcpy(row + length, "\r\n", 2);
    row += length + 2;
    record += recordLength;
  }
  written = static_cast<std::size_t>(row - room.data());
  return static_cast<std::size_t>(record - data.data());
}

// Rows of up to 256 bytes, as most layouts have, with the loop over their chunks unrolled.
__attribute__((target("ssse3,popcnt"), flatten)) std::size_t WholeRecords::Run(
    std::string_view data, std::span<char> room, std::size_t& written) const {
  switch (pairCount_) {
    case 1:
      return RunRecords<&Row<1>::Build>(data, room, written);
    case 2:
      return RunRecords<&Row<2>::Build>(data, room, written);
    case 3:
      return RunRecords<&Row<3>::Build>(data, room, written);
    case 4:
      return RunRecords<&Row<4>::Build>(data, room, written);
    case 5:
      return RunRecords<&Row<5>::Build>(data, room, written);
    case 6:
      return RunRecords<&Row<6>::Build>(data, room, written);
    case 7:
      return RunRecords<&Row<7>::Build>(data, room, written);
    case 8:
      return RunRecords<&Row<8>::Build>(data, room, written);
    default:
      return RunRecords<&Row<0>::Build>(data, room, written);
  }
}

// The rows go straight into the output's buffer, which is sent on its way first when a row would
// not fit in what is left of it.
std::size_t WholeRecords::PutRows(std::string_view records, TextStream& output) const {
  std::size_t written = 0;
  const std::size_t used = Run(records, output.RoomFor(rowLength_ + 2), written);
  output.Commit(written);
  return used;
}

std::size_t WholeRecords::Convert(TextStream& data, TextStream& output) {
  if (!usable_) return 0;
  const std::size_t recordLength = recordWidth_ + 1;
  for (;;) {
    const std::string_view buffered = data.Buffered();
    if (buffered.size() >= recordLength) {
      // Out of step with the lines (after a short record, say), as every record after it then is:
      // the field path's, at once.
      if (buffered[recordWidth_] != '\n') return 0;
      const std::size_t used = PutRows(buffered, output);
      if (used == 0) return 0;
      data.Consume(used);
      continue;
    }
    // The caller refills an empty buffer and finds out whether the data has ended; it also
    // stops once the output has failed, which is looked at here before every refill.
    if (buffered.empty() || output.WriteFailed()) return kWholeRecord;

    // Cut by the end of the buffer. A LF this early makes it a short record: the field path's.
    const std::size_t head = buffered.size();
    if (std::memchr(buffered.data(), '\n', head) != nullptr) return 0;
    std::memcpy(staged_.data(), buffered.data(), head);
    data.Consume(head);
    if (data.AtEnd()) return ContinueAfter(staged_.data(), head, data, output);  // refills
    const std::string_view rest = data.Buffered();
    const std::size_t tail = recordLength - head;
    if (rest.size() < tail) return ContinueAfter(staged_.data(), head, data, output);
    std::memcpy(staged_.data() + head, rest.data(), tail);
    if (PutRows({staged_.data(), recordLength}, output) == 0) {
      return ContinueAfter(staged_.data(), head, data, output);
    }
    data.Consume(tail);
  }
}

}  // namespace kolvarin

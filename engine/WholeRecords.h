#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

#include "FieldLayout.h"
#include "TextStream.h"

namespace kolvarin {

// Converts a record in a few wide steps where the processor and the layout allow it (see the
// source file for how). Where they don't, or the record is not what the layout expects, it leaves
// the record to the field-by-field path.
class WholeRecords {
 public:
  static constexpr std::size_t kWholeRecord = std::numeric_limits<std::size_t>::max();
  // The widest record a layout can have: every field 9 bytes wide.
  static constexpr std::size_t kMaxRecordWidth = FieldLayout::kMaxFields * 9;

  WholeRecords(const FieldLayout& layout, char separator);

  // At the start of a record, converts as many whole records as it can, each with its end byte and
  // its row's LF. Returns kWholeRecord when it stopped at the start of a record because the buffer
  // is empty; otherwise the index of the record's first field it did not convert (0 when it took
  // nothing of that record), for the caller to go on with.
  std::size_t Convert(TextStream& data, TextStream& output);

 private:
  static constexpr std::size_t kMaxRow = kMaxRecordWidth + FieldLayout::kMaxFields;
  static constexpr std::size_t kMaxChunks = (kMaxRow + 31) / 32 * 2;

  struct ChunkPair;
  // Each Build writes a record's row, without its LF, from `kPairs` chunk pairs (0: from as many
  // as lie before `end`); see the source file.
  using RowBuilder = std::size_t (*)(const ChunkPair* pairs, const ChunkPair* end,
                                     const char* record, char* row, bool& lineFeed);
  template <std::size_t kPairs>
  struct Row;
  // Converts the whole records at the front of `data` into `room`, rows with their CR LF, for as
  // long as both last; returns the bytes of `data` used, and adds the bytes stored to `written`.
  std::size_t Run(std::string_view data, std::span<char> room, std::size_t& written) const;
  template <RowBuilder BuildRow>
  std::size_t RunRecords(std::string_view data, std::span<char> room, std::size_t& written) const;
  // Converts the whole records at the front of `records` into the output; returns the bytes of
  // `records` used: 0 when the first is not whole, or its row would not fit in an empty buffer.
  std::size_t PutRows(std::string_view records, TextStream& output) const;
  std::size_t ContinueAfter(const char* prefix, std::size_t length, TextStream& data,
                            TextStream& output) const;

  const FieldLayout& layout_;
  char separator_;
  bool usable_ = false;
  std::size_t recordWidth_ = 0;  // the sum of the widths; the record's LF follows
  std::size_t rowLength_ = 0;    // bytes and separators before compaction
  // The row in pairs of 16-byte chunks, all a chunk needs side by side: it takes the record's
  // bytes from its source on, placed by its shuffle (0x80 leaves a zero), with its separators
  // ORed in; lanes past the row's end hold a space, so that they are squeezed out.
  struct alignas(16) ChunkPair {
    std::array<std::uint8_t, 32> shuffle;
    std::array<std::uint8_t, 32> separators;
    std::array<std::uint16_t, 2> source;
  };
  std::size_t pairCount_ = 0;
  std::array<ChunkPair, kMaxChunks / 2> pairs_;
  // A record cut by the end of the data buffer, put back together; room for vector overreads.
  alignas(16) std::array<char, kMaxRecordWidth + 1 + 16> staged_;
};

}  // namespace kolvarin

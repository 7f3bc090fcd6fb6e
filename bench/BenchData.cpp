/*
 * Makes the benchmark's input files from a fixed-seed generator, so that runs on different
 * machines convert the same bytes. DefinitionLine gives one digit per field, and WriteData reads
 * its widths back from that line, so records and definition agree as long as both are asked for
 * the same shape.
 */
#include "BenchData.h"

#include <cstdio>
#include <cstdlib>

namespace kolvarin::bench {

namespace {

// A xorshift generator: the same numbers on every machine.
class Numbers {
 public:
  // The seed must not be zero: shifts and XORs would keep the state at zero for ever.
  explicit Numbers(std::uint64_t seed) : state_(seed) {}
  std::uint64_t operator()() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  std::uint64_t state_;
};

}  // namespace

// The random widths are seeded afresh on each call, so a separate call for the definition file
// yields the line WriteData used.
std::string DefinitionLine(Shape shape) {
  if (shape != Shape::kRandomWidths) return kDefinitionLine;
  Numbers next(20261217);
  std::string line;
  for (int f = 0; f < kFields; ++f) line += static_cast<char>('1' + next() % 9);
  return line + "\r\n";
}

void WriteData(const std::string& path, std::uint64_t bytes, Shape shape) {
  Numbers next(0x9e3779b97f4a7c15u);
  const std::string layout = DefinitionLine(shape);
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::abort();
  std::string record;
  // Whole records are written until the count reaches `bytes`, so the file may run over by part of
  // a record.
  for (std::uint64_t written = 0; written < bytes; written += record.size()) {
    record.clear();
    for (int f = 0; f < kFields; ++f) {
      const int width = layout[f] - '0';
      const std::uint64_t kind = next() % 8;
      for (int i = 0; i < width; ++i) {
        const std::uint64_t r = next();
        if (shape == Shape::kBlankHeavy || shape == Shape::kRandomWidths) {
          const std::uint64_t pick = r % 10;
          // The digit comes from the next decimal place, as `pick` used up the last one: 1234
          // picks 4 and writes 3.
          record += pick == 0 ? ' ' : pick == 1 ? '.' : static_cast<char>('0' + r / 10 % 10);
        } else if (kind == 0) {
          // `kind` is drawn once per field, so the whole field is blank.
          record += ' ';  // a blank field
        } else if (kind == 1 && i + 1 < width) {
          // A pair needs two bytes, so a field of 3 gets one pair and then a digit.
          record += static_cast<char>(0x88 + r % 0x10);  // a Shift-JIS pair
          record += static_cast<char>(0x40 + (r >> 8) % 0x3f);
          ++i;
        } else if (kind == 2) {
          record += static_cast<char>('A' + r % 26);
        } else {
          record += i == 0 && r % 3 == 0 ? ' '
                    : i == width - 2     ? '.'
                                         : static_cast<char>('0' + r % 10);
        }
      }
    }
    // The cut comes before the line end is added, so a 100-byte survey record keeps 97 to 99 bytes
    // plus CR LF.
    if (shape == Shape::kShortRecords && next() % 8 == 0)
      record.resize(record.size() - 1 - next() % 3);
    record += "\r\n";
    std::fwrite(record.data(), 1, record.size(), out);
  }
  std::fclose(out);
}

}  // namespace kolvarin::bench

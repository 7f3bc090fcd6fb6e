#include "BenchData.h"

#include <cstdio>
#include <cstdlib>

namespace kolvarin::bench {

void WriteData(const std::string& path, std::uint64_t bytes, Shape shape) {
  std::uint64_t state = 0x9e3779b97f4a7c15u;
  const auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) std::abort();
  std::string record;
  for (std::uint64_t written = 0; written < bytes; written += record.size()) {
    record.clear();
    for (int f = 0; f < kFields; ++f) {
      const int width = kDefinitionLine[f] - '0';
      const std::uint64_t kind = next() % 8;
      for (int i = 0; i < width; ++i) {
        const std::uint64_t r = next();
        if (shape == Shape::kBlankHeavy) {
          const std::uint64_t pick = r % 10;
          record += pick == 0 ? ' ' : pick == 1 ? '.' : static_cast<char>('0' + r / 10 % 10);
        } else if (kind == 0) {
          record += ' ';  // a blank field
        } else if (kind == 1 && i + 1 < width) {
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
    record += "\r\n";
    std::fwrite(record.data(), 1, record.size(), out);
  }
  std::fclose(out);
}

}  // namespace kolvarin::bench

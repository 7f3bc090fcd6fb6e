#pragma once

#include <array>
#include <cstddef>

namespace kolvarin {

// The field widths of a record, one field per byte of the definition line: a digit gives its
// value, any other byte (the line's LF included) a field of width 0.
struct FieldLayout {
  static constexpr std::size_t kMaxFields = 255;

  // line: the definition line as GetString delivers it; the layout ends at its first NUL.
  static FieldLayout FromDefinitionLine(const char* line);

  std::array<unsigned char, kMaxFields> widths{};
  std::size_t count = 0;
};

}  // namespace kolvarin

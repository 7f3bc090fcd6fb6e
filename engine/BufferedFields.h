#pragma once

#include <cstddef>

#include "FieldLayout.h"
#include "TextStream.h"

namespace kolvarin {

// Converts the fields of a record from `first` on straight from the data stream's buffer into the
// output stream's buffer, with vector instructions: each field's bytes without spaces and full
// stops, then the separator. It stops at the first field that is not wholly buffered, holds a LF
// or whose output would not fit, and returns that field's index (layout.count when it converted
// them all). The caller converts that field byte by byte. Where the processor lacks the
// instructions, or the separator is a LF, it converts nothing and returns `first`.
std::size_t ConvertBufferedFields(TextStream& data, TextStream& output, const FieldLayout& layout,
                                  std::size_t first, char separator);

}  // namespace kolvarin

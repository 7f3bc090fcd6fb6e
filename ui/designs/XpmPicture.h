#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace kolvarin {

// A picture read from the XPM source it is drawn in, one character per pixel and colours as
// "#RRGGBB" or "None": so the program's pictures live once, as text, for every toolkit and for
// the Windows icon.
struct XpmPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, row by row from the top; None is 0
};

// Nothing when the source is not of that form.
std::optional<XpmPicture> ReadXpm(const char* const* xpm);

// The picture scaled to `size` × `size` by repeating pixels, for whole multiples of its size, or
// by the nearest pixel otherwise.
XpmPicture Scaled(const XpmPicture& picture, int size);

}  // namespace kolvarin

/*
 * Reads an XPM picture held as an array of strings and resizes it. ReadXpm expects the size line,
 * then one line for each colour, then one for each row, and yields nothing at the first mismatch.
 * Scaled relies on the full pixel grid this gives.
 */
#include "XpmPicture.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace kolvarin {

std::optional<XpmPicture> ReadXpm(const char* const* xpm) {
  XpmPicture picture;
  int colours = 0;
  int perPixel = 0;
  // The array carries no length of its own, so these counts decide how many strings are read after
  // this one.
  if (std::sscanf(xpm[0], "%d %d %d %d", &picture.width, &picture.height, &colours, &perPixel) !=
          4 ||
      perPixel != 1 || picture.width <= 0 || picture.height <= 0 || colours <= 0) {
    return {};
  }
  std::map<char, std::uint32_t> palette;
  for (int i = 1; i <= colours; ++i) {
    const char* line = xpm[i];
    unsigned rgb = 0;
    if (std::strcmp(line + 1, " c None") == 0) {
      palette[line[0]] = 0;
    } else if (std::sscanf(line + 1, " c #%6x", &rgb) == 1) {
      // Full alpha marks the colour as opaque, which tells black, 0xFF000000, from None, 0.
      palette[line[0]] = 0xFF000000u | rgb;
    } else {
      return {};
    }
  }
  picture.pixels.reserve(static_cast<std::size_t>(picture.width) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const char* row = xpm[1 + colours + y];
    if (std::strlen(row) != static_cast<std::size_t>(picture.width)) return {};
    for (int x = 0; x < picture.width; ++x) {
      const auto colour = palette.find(row[x]);
      if (colour == palette.end()) return {};
      picture.pixels.push_back(colour->second);
    }
  }
  return picture;
}

XpmPicture Scaled(const XpmPicture& picture, int size) {
  XpmPicture scaled{size, size, {}};
  scaled.pixels.reserve(static_cast<std::size_t>(size) * size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Integer division picks the source pixel and stays within the picture: from 32 to 48, x =
      // 47 gives 47 * 32 / 48 = 31.
      scaled.pixels.push_back(
          picture.pixels[static_cast<std::size_t>(y * picture.height / size) * picture.width +
                         x * picture.width / size]);
    }
  }
  return scaled;
}

}  // namespace kolvarin

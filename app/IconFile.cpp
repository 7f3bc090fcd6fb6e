// Writes the program icon as a Windows icon file, in 16, 32, 48 and 256 pixels, drawn from the
// same picture as the desktop icons:
//   kolvarin_icon_file <file.ico>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "XpmPicture.h"
#include "kolvarin-32.xpm"

namespace {

using kolvarin::XpmPicture;

void Put16(std::string& out, unsigned value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8 & 0xFF));
}

void Put32(std::string& out, std::uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

// One image of the icon: a 32-bit bitmap with its alpha, bottom row first, then the 1-bit mask
// that systems without alpha use, set where the picture is transparent.
std::string IconImage(const XpmPicture& picture) {
  const int size = picture.width;
  const int maskRowBytes = (size + 31) / 32 * 4;
  std::string image;
  Put32(image, 40);  // BITMAPINFOHEADER
  Put32(image, static_cast<std::uint32_t>(size));
  Put32(image, static_cast<std::uint32_t>(size * 2));  // the colours and the mask
  Put16(image, 1);
  Put16(image, 32);
  Put32(image, 0);
  Put32(image, static_cast<std::uint32_t>(size * size * 4 + maskRowBytes * size));
  for (int i = 0; i < 4; ++i) Put32(image, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) Put32(image, picture.pixels[y * size + x]);  // BGRA
  }
  for (int y = size - 1; y >= 0; --y) {
    std::vector<unsigned char> row(static_cast<std::size_t>(maskRowBytes), 0);
    for (int x = 0; x < size; ++x) {
      if (picture.pixels[y * size + x] >> 24 == 0) row[x / 8] |= 0x80 >> (x % 8);
    }
    image.append(row.begin(), row.end());
  }
  return image;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <file.ico>\n", argv[0]);
    return 2;
  }
  const auto source = kolvarin::ReadXpm(kolvarin_32_xpm);
  if (!source) {
    std::fprintf(stderr, "the icon's picture cannot be read\n");
    return 1;
  }
  const int sizes[] = {16, 32, 48, 256};
  std::vector<std::string> images;
  for (const int size : sizes) images.push_back(IconImage(kolvarin::Scaled(*source, size)));

  std::string file;
  Put16(file, 0);
  Put16(file, 1);  // an icon
  Put16(file, static_cast<unsigned>(images.size()));
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = sizes[i];
    file.push_back(static_cast<char>(size >= 256 ? 0 : size));  // 0 stands for 256
    file.push_back(static_cast<char>(size >= 256 ? 0 : size));
    file.push_back(0);  // no palette
    file.push_back(0);
    Put16(file, 1);
    Put16(file, 32);
    Put32(file, static_cast<std::uint32_t>(images[i].size()));
    Put32(file, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const std::string& image : images) file += image;

  std::ofstream out(argv[1], std::ios::binary);
  out.write(file.data(), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}

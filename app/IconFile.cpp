// Writes the program icon as a Windows icon file, in 16, 32, 48 and 256 pixels (the largest
// PNG-compressed, as Windows takes it since Vista), drawn from the same picture as the desktop
// icons, and the setup program's welcome picture with the icon on it:
//   kolvarin_icon_file <file.ico> [<welcome.bmp>]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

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

void PutBig32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBig32(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = type + data;
  png += typed;
  PutBig32(png, static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(typed.data()), typed.size())));
}

// The same image as a PNG: RGBA rows from the top, each with no filter, deflated.
std::string PngImage(const XpmPicture& picture) {
  std::string rows;
  for (int y = 0; y < picture.height; ++y) {
    rows.push_back(0);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t argb = picture.pixels[y * picture.width + x];
      for (const int shift : {16, 8, 0, 24}) rows.push_back(static_cast<char>(argb >> shift));
    }
  }
  uLongf size = compressBound(rows.size());
  std::string deflated(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &size,
                reinterpret_cast<const Bytef*>(rows.data()), rows.size(), 9) != Z_OK) {
    return {};
  }
  deflated.resize(size);
  std::string header;
  PutBig32(header, static_cast<std::uint32_t>(picture.width));
  PutBig32(header, static_cast<std::uint32_t>(picture.height));
  header += std::string("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, no filter, plain
  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", deflated);
  PutChunk(png, "IEND", "");
  return png;
}

// The welcome and finish pages' picture, 164 × 314: the icon at 128 pixels on white, in the
// upper third, as a 24-bit bitmap file.
std::string WelcomeBitmap(const XpmPicture& icon) {
  constexpr int kWidth = 164, kHeight = 314, kIcon = 128, kLeft = (kWidth - kIcon) / 2, kTop = 40;
  const XpmPicture scaled = kolvarin::Scaled(icon, kIcon);
  const int rowBytes = (kWidth * 3 + 3) / 4 * 4;
  std::string file("BM", 2);
  Put32(file, static_cast<std::uint32_t>(54 + rowBytes * kHeight));
  Put32(file, 0);
  Put32(file, 54);
  Put32(file, 40);
  Put32(file, kWidth);
  Put32(file, kHeight);
  Put16(file, 1);
  Put16(file, 24);
  for (int i = 0; i < 6; ++i) Put32(file, 0);
  for (int y = kHeight - 1; y >= 0; --y) {
    std::string row;
    for (int x = 0; x < kWidth; ++x) {
      std::uint32_t argb = 0;
      if (x >= kLeft && x < kLeft + kIcon && y >= kTop && y < kTop + kIcon) {
        argb = scaled.pixels[(y - kTop) * kIcon + (x - kLeft)];
      }
      // The icon's pixels blended over white by their alpha.
      const unsigned alpha = argb >> 24;
      for (const int shift : {0, 8, 16}) {
        const unsigned colour = argb >> shift & 0xFF;
        row.push_back(static_cast<char>((colour * alpha + 255 * (255 - alpha)) / 255));
      }
    }
    row.resize(static_cast<std::size_t>(rowBytes), '\0');
    file += row;
  }
  return file;
}

bool WriteFile(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) std::fprintf(stderr, "cannot write %s\n", path);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: %s <file.ico> [<welcome.bmp>]\n", argv[0]);
    return 2;
  }
  const auto source = kolvarin::ReadXpm(kolvarin_32_xpm);
  if (!source) {
    std::fprintf(stderr, "the icon's picture cannot be read\n");
    return 1;
  }
  const int sizes[] = {16, 32, 48, 256};
  std::vector<std::string> images;
  for (const int size : sizes) {
    const XpmPicture picture = kolvarin::Scaled(*source, size);
    images.push_back(size >= 256 ? PngImage(picture) : IconImage(picture));
    if (images.back().empty()) {
      std::fprintf(stderr, "the %d-pixel image cannot be compressed\n", size);
      return 1;
    }
  }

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

  if (!WriteFile(argv[1], file)) return 1;
  if (argc == 3 && !WriteFile(argv[2], WelcomeBitmap(*source))) return 1;
  return 0;
}

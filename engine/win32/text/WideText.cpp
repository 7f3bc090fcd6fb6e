/*
 * Converts between UTF-8 and UTF-16 with two system calls each way: the first measures, the second
 * fills a string of that size.
 */
#include "WideText.h"

#include <windows.h>

namespace kolvarin::platform {

namespace {

bool Convert(std::string_view utf8, DWORD flags, std::wstring& wide) {
  wide.clear();
  // The system call fails on a length of zero, which would pass for bad bytes.
  if (utf8.empty()) return true;
  const int length = static_cast<int>(utf8.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, nullptr, 0);
  // With MB_ERR_INVALID_CHARS one bad byte makes the size 0, and wide stays empty.
  if (size <= 0) return false;
  wide.resize(static_cast<std::size_t>(size));
  ::MultiByteToWideChar(CP_UTF8, flags, utf8.data(), length, wide.data(), size);
  return true;
}

}  // namespace

bool ToUtf16Strictly(std::string_view utf8, std::wstring& wide) {
  return Convert(utf8, MB_ERR_INVALID_CHARS, wide);
}

std::wstring Utf16(std::string_view utf8) {
  std::wstring wide;
  Convert(utf8, 0, wide);
  return wide;
}

std::string Utf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int size =
      ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  // Given an explicit length, the call counts no terminating null: U+00E9 alone makes 2 bytes.
  std::string utf8(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

}  // namespace kolvarin::platform

#pragma once

#include <string>
#include <string_view>

// Windows speaks UTF-16; the program's texts and paths are UTF-8.
namespace kolvarin::platform {

// False, for a path, when the bytes are not UTF-8: such a path must fail, not name another file.
bool ToUtf16Strictly(std::string_view utf8, std::wstring& wide);
// For texts: bytes that are not UTF-8 become U+FFFD.
std::wstring Utf16(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace kolvarin::platform

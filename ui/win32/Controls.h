#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kolvarin {

// The text of a window, and setting it, in UTF-8.
std::string TextOf(HWND window);
void SetText(HWND window, std::string_view text);
// The text of a combo box's item, from 0, in UTF-8.
std::string ItemText(HWND combo, int index);

}  // namespace kolvarin

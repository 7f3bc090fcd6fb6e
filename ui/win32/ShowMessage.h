#pragma once

#include <string_view>

namespace kolvarin {

// A message box over the active window: the text, the application's title, one OK, no icon.
void ShowMessage(std::string_view text);

}  // namespace kolvarin

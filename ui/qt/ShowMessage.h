#pragma once

#include <QString>

namespace kolvarin {

// A modal message box: the text, no icon, one "OK" that both Enter and Esc press, the application
// title as caption, centred on the screen. Returns once it is dismissed.
void ShowMessage(const QString& text);

}  // namespace kolvarin

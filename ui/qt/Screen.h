#pragma once

class QWidget;

namespace kolvarin {

// Moves a top-level widget, at its present size, to the middle of the screen its owner is on (or
// its own), with its frame counted as the owner's frame measures, so that the whole window, title
// bar included, is centred.
void CentreOnScreen(QWidget& widget, const QWidget* owner = nullptr);

}  // namespace kolvarin

#pragma once

class QWidget;

namespace kolvarin {

// Moves a top-level widget, at its present size, to the middle of its screen.
void CentreOnScreen(QWidget& widget);

}  // namespace kolvarin

/*
 * Places a text label 12 pixels high, taking the given width as a minimum so that longer text
 * fits.
 */
#include "Controls.h"

#include <algorithm>

namespace kolvarin {

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width) {
  auto* label = Place<QLabel>(parent, name, left, top, width, 12);
  label->setText(text);
  label->resize(std::max(width, label->sizeHint().width()), 12);
  return label;
}

}  // namespace kolvarin

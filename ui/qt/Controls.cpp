/*
 * Places a label whose given width and 12-pixel height are minimums: it grows to its size hint
 * where the text needs more.
 */
#include "Controls.h"

#include <algorithm>

namespace kolvarin {

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width) {
  auto* label = Place<QLabel>(parent, name, left, top, width, 12);
  label->setText(text);
  const QSize needed = label->sizeHint();
  label->resize(std::max(width, needed.width()), std::max(12, needed.height()));
  return label;
}

}  // namespace kolvarin

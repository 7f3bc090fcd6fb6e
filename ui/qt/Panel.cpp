/*
 * Paints the panel's bevels, the outer one first, as one-pixel rectangles in the palette's shades.
 */
#include "Panel.h"

#include <qdrawutil.h>
#include <QPainter>

namespace kolvarin {

TPanel::TPanel(QWidget* parent) : QWidget(parent) {}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect rect = this->rect();
  for (const Bevel bevel : {BevelOuter, BevelInner}) {
    if (bevel == Bevel::kNone) continue;
    qDrawShadeRect(&painter, rect, palette(), bevel == Bevel::kLowered, 1);
    // Reached only after a drawn bevel, so an inner one alone lies on the panel's very edge.
    rect.adjust(1, 1, -1, -1);
  }
}

}  // namespace kolvarin

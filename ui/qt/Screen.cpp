#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace kolvarin {

void CentreOnScreen(QWidget& widget, const QWidget* owner) {
  const QScreen* screen = owner != nullptr ? owner->screen() : widget.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // A window's place is its frame's; a window not yet shown has no frame to measure, so the
  // frame of one already shown, by the same window manager, stands in for it.
  const QWidget& framed = widget.isVisible() || owner == nullptr ? widget : *owner;
  const QSize frame = framed.frameGeometry().size() - framed.geometry().size();
  widget.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, widget.size() + frame,
                                  screen->availableGeometry())
                  .topLeft());
}

}  // namespace kolvarin

#include "Screen.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace kolvarin {

void CentreOnScreen(QWidget& widget) {
  const QScreen* screen = widget.screen();
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  widget.move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, widget.size(),
                                  screen->availableGeometry())
                  .topLeft());
}

}  // namespace kolvarin

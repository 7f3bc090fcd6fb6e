#pragma once

#include <QWidget>

namespace kolvarin {

// Creates a named child widget at a fixed place, in client pixels.
template <class Widget>
Widget* Place(QWidget* parent, const char* name, int left, int top, int width, int height) {
  auto* widget = new Widget(parent);
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(left, top, width, height);
  return widget;
}

}  // namespace kolvarin

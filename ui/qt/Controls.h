#pragma once

#include <QLabel>
#include <QString>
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

// A label 12 pixels high and as wide as given or, should its text need more, as high and as wide
// as its text: a label sizes itself to its text, so a larger substitute font never cuts it short.
QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width);

}  // namespace kolvarin

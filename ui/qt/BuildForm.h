#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <string>
#include <string_view>

#include "FormDesign.h"

namespace kolvarin {

// A text of the window's descriptions, or of the command, for Qt.
QString FromUtf8(std::string_view text);
// A path as the file system's bytes, and back: the engine takes bytes, Qt names files by QString.
QString FromPathBytes(const std::string& path);
std::string PathBytes(const QString& path);

// The window flags of a border, for the window's constructor.
Qt::WindowFlags FlagsFor(FormBorder border);

// Gives `form` the caption, size, place, colour and font of `design` and builds its components,
// with their tab order. The components are then found by name.
class BuiltForm {
 public:
  BuiltForm(QWidget& form, const FormDesign& design);

  template <class Widget>
  Widget* Get(const std::string& name) const {
    return static_cast<Widget*>(widgets_.at(name));
  }

 private:
  std::map<std::string, QWidget*> widgets_;
};

}  // namespace kolvarin

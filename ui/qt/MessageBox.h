#pragma once

#include <QMessageBox>

namespace kolvarin {

// A message box with one "OK" (both the default and the Esc button) and the application title
// as caption, centred on the screen rather than on a window.
class MessageBox : public QMessageBox {
 public:
  MessageBox(Icon icon, const QString& text);

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace kolvarin

/*
 * Builds a message box whose single OK button answers both Enter and Escape, and centres it on the
 * screen each time it is shown.
 */
#include "MessageBox.h"

#include <QPushButton>

#include "Application.h"
#include "Screen.h"

namespace kolvarin {

MessageBox::MessageBox(Icon icon, const QString& text)
    : QMessageBox(icon, Application()->Title, text) {
  QPushButton* ok = addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  setDefaultButton(ok);
  setEscapeButton(ok);
}

void MessageBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);  // settles the size
  CentreOnScreen(*this);
}

}  // namespace kolvarin

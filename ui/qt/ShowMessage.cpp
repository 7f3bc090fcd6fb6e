/*
 * Blocks in a nested event loop until the temporary box closes.
 */
#include "ShowMessage.h"

#include "MessageBox.h"

namespace kolvarin {

void ShowMessage(const QString& text) { MessageBox(QMessageBox::NoIcon, text).exec(); }

}  // namespace kolvarin

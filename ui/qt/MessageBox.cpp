#include "MessageBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "Application.h"
#include "Screen.h"

namespace kolvarin {

namespace {

// Room in a title bar beside its caption for the frame's buttons and edges, and the caption's
// own font, which is usually larger and bold; window managers differ, so this is generous.
constexpr int kTitleBarAllowance = 112;
constexpr qreal kCaptionScale = 1.25;

// Over the window the user is working in, so that the two stay together as one.
QWidget* Owner() {
  if (QWidget* active = QApplication::activeWindow()) return active;
  return Application() != nullptr ? Application()->MainForm() : nullptr;
}

}  // namespace

MessageBox::MessageBox(Icon icon, const QString& text)
    : QMessageBox(
          icon, Application()->Title, text, NoButton, Owner(),
          Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  QPushButton* ok = addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
  setDefaultButton(ok);
  setEscapeButton(ok);
}

void MessageBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);  // settles the size
  auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
  if (label == nullptr) return;
  int wanted = width();
  int labelWidth = label->width();
  // Without an icon the text stands in the middle, not beside the space kept for one: the same
  // space inside the text's right edge balances it.
  if (icon() == NoIcon) {
    const QRect area = label->geometry();
    const int indent = area.left() - (width() - area.right() - 1);
    if (indent > 0) {
      label->setContentsMargins(0, 0, indent, 0);
      wanted += indent;
      labelWidth += indent;
    }
    label->setAlignment(Qt::AlignCenter);
    if (auto* buttons = findChild<QDialogButtonBox*>()) buttons->setCenterButtons(true);
  }
  QFont captionFont = font();
  captionFont.setBold(true);
  captionFont.setPixelSize(qRound(QFontInfo(font()).pixelSize() * kCaptionScale));
  const int captionWidth =
      QFontMetrics(captionFont).horizontalAdvance(windowTitle()) + kTitleBarAllowance;
  // Widening the text's own minimum keeps the width when the box lays itself out again.
  if (wanted < captionWidth) {
    label->setMinimumWidth(labelWidth + captionWidth - wanted);
    wanted = captionWidth;
  }
  setFixedWidth(wanted);
  CentreOnScreen(*this);
}

}  // namespace kolvarin

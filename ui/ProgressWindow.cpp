/*
 * Shows a conversion's progress in a small fixed dialog and records the wish to stop. The button,
 * Escape and the title bar's close button all end in reject.
 */
#include "ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Application.h"
#include "Controls.h"
#include "Font.h"

namespace kolvarin {

namespace {
constexpr int kSteps = 1000;
}

TProgressWindow::TProgressWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("ProgressWindow"));
  setWindowTitle(Application() != nullptr ? Application()->Title : QStringLiteral("kolvarin"));
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFixedSize(260, 96);

  Label1 = PlaceLabel(this, "Label1", QStringLiteral("変換しています…"), 16, 16, 228);
  ProgressBar1 = Place<QProgressBar>(this, "ProgressBar1", 16, 36, 228, 16);
  ProgressBar1->setRange(0, kSteps);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  CancelButton = Place<QPushButton>(this, "CancelButton", 93, 62, 75, 25);
  CancelButton->setText(QStringLiteral("キャンセル"));
  connect(CancelButton, &QPushButton::clicked, this, &TProgressWindow::reject);
}

void TProgressWindow::SetProgress(std::uint64_t done, std::int64_t total) {
  if (total < 1) {
    // An empty range turns the bar into a busy indicator, for a size that is unknown or zero.
    ProgressBar1->setRange(0, 0);
    return;
  }
  const auto whole = static_cast<std::uint64_t>(total);
  ProgressBar1->setRange(0, kSteps);
  // Multiplies before dividing, since done / whole alone would be 0 until the end: 512 of 2048
  // gives 250 steps.
  ProgressBar1->setValue(static_cast<int>(std::min(done, whole) * kSteps / whole));
}

// Leaves out QDialog::reject, so the dialog stays open until its owner closes it.
void TProgressWindow::reject() {
  stopAsked_ = true;
  CancelButton->setEnabled(false);
}

}  // namespace kolvarin

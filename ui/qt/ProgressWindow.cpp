/*
 * Shows a job's stage, figures and bar, and collects the user's wish to stop it. Display refreshes
 * the texts, the bar and the cancel button together from one ProgressDisplay. Every way of
 * dismissing the window ends in reject, which only records the request in cancel_, to be read
 * through StopAsked.
 */
#include "ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Application.h"
#include "BuildForm.h"

namespace kolvarin {

TProgressWindow::TProgressWindow(QWidget* owner)
    : QDialog(owner, FlagsFor(ProgressWindowDesign().border)) {
  const BuiltForm built(*this, ProgressWindowDesign());
  setWindowTitle(Application() != nullptr ? Application()->Title : FromUtf8(kApplicationTitle));
  Label1 = built.Get<QLabel>("Label1");
  ProgressBar1 = built.Get<QProgressBar>("ProgressBar1");
  Label2 = built.Get<QLabel>("Label2");
  CancelButton = built.Get<QPushButton>("CancelButton");
  ProgressBar1->setRange(0, ProgressDisplay::kSteps);
  ProgressBar1->setValue(0);
  // A screen reader names the bar by the stage above it, not by its bare figure.
  Label1->setBuddy(ProgressBar1);
  connect(CancelButton, &QPushButton::clicked, this, &TProgressWindow::reject);
}

void TProgressWindow::Display(const ProgressDisplay& display) {
  Label1->setText(FromUtf8(display.stage));
  Label2->setText(FromUtf8(display.figures));
  // A negative permille means no known share: a range of 0 to 0 makes Qt show a busy indicator, so
  // a later figure needs the full range restored before its value.
  if (display.permille < 0) {
    ProgressBar1->setRange(0, 0);
  } else {
    ProgressBar1->setRange(0, ProgressDisplay::kSteps);
    ProgressBar1->setValue(display.permille);
  }
  cancel_.SetCancellable(display.cancellable);
  CancelButton->setEnabled(cancel_.CancelEnabled());
}

// QDialog::reject is deliberately not called, since it would hide the window while the job is
// still running.
void TProgressWindow::reject() {
  if (cancel_.Ask()) CancelButton->setEnabled(false);
}

}  // namespace kolvarin

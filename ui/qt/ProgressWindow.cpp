#include "ProgressWindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "Application.h"
#include "BuildForm.h"

namespace kolvarin {

namespace {
constexpr int kSteps = 1000;
}

TProgressWindow::TProgressWindow(QWidget* owner)
    : QDialog(owner, FlagsFor(ProgressWindowDesign().border)) {
  const BuiltForm built(*this, ProgressWindowDesign());
  setWindowTitle(Application() != nullptr ? Application()->Title : QStringLiteral("kolvarin"));
  Label1 = built.Get<QLabel>("Label1");
  ProgressBar1 = built.Get<QProgressBar>("ProgressBar1");
  Label2 = built.Get<QLabel>("Label2");
  CancelButton = built.Get<QPushButton>("CancelButton");
  ProgressBar1->setRange(0, kSteps);
  ProgressBar1->setValue(0);
  connect(CancelButton, &QPushButton::clicked, this, &TProgressWindow::reject);
}

void TProgressWindow::Display(const ProgressDisplay& display) {
  Label1->setText(FromUtf8(display.stage));
  Label2->setText(FromUtf8(display.figures));
  if (display.permille < 0) {
    ProgressBar1->setRange(0, 0);
  } else {
    ProgressBar1->setRange(0, kSteps);
    ProgressBar1->setValue(display.permille);
  }
  cancellable_ = display.cancellable;
  CancelButton->setEnabled(cancellable_ && !stopAsked_);
}

void TProgressWindow::reject() {
  // Once the output is being put in place, nothing may stop it.
  if (!cancellable_) return;
  stopAsked_ = true;
  CancelButton->setEnabled(false);
}

}  // namespace kolvarin

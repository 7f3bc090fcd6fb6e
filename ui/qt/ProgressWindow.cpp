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
  CancelButton = built.Get<QPushButton>("CancelButton");
  ProgressBar1->setRange(0, kSteps);
  ProgressBar1->setValue(0);
  connect(CancelButton, &QPushButton::clicked, this, &TProgressWindow::reject);
}

void TProgressWindow::SetProgress(std::uint64_t done, std::int64_t total) {
  if (total < 1) {
    ProgressBar1->setRange(0, 0);
    return;
  }
  const auto whole = static_cast<std::uint64_t>(total);
  ProgressBar1->setRange(0, kSteps);
  ProgressBar1->setValue(static_cast<int>(std::min(done, whole) * kSteps / whole));
}

void TProgressWindow::reject() {
  stopAsked_ = true;
  CancelButton->setEnabled(false);
}

}  // namespace kolvarin

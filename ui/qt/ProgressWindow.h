#pragma once

#include <QDialog>

#include <cstdint>

#include "CancelGate.h"
#include "ProgressDisplay.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace kolvarin {

// The small window over the main one while a long conversion runs: how far it has come, and a way
// to stop it. "キャンセル", Escape and the close box all ask it to stop.
class TProgressWindow : public QDialog {
 public:
  explicit TProgressWindow(QWidget* owner);

  QLabel* Label1;  // what the job is doing
  QProgressBar* ProgressBar1;
  QLabel* Label2;  // how far it has come
  QPushButton* CancelButton;

  void Display(const ProgressDisplay& display);
  bool StopAsked() const { return cancel_.StopAsked(); }

  void reject() override;  // asks to stop; the conversion closes the window once it has

 private:
  CancelGate cancel_;
};

}  // namespace kolvarin

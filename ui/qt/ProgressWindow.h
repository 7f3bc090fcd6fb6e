#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;
class QPushButton;

namespace kolvarin {

// The small window over the main one while a long conversion runs: how far it has come, and a way
// to stop it. "キャンセル", Escape and the close box all ask it to stop.
class TProgressWindow : public QDialog {
 public:
  explicit TProgressWindow(QWidget* owner);

  QLabel* Label1;
  QProgressBar* ProgressBar1;
  QPushButton* CancelButton;

  // The share of `total` done; a total below 1 shows a busy bar.
  void SetProgress(std::uint64_t done, std::int64_t total);
  bool StopAsked() const { return stopAsked_; }

  void reject() override;  // asks to stop; the conversion closes the window once it has

 private:
  bool stopAsked_ = false;
};

}  // namespace kolvarin

#pragma once

#include <cstdint>

#include "Form.h"

namespace kolvarin {

// The small window over the main one while a long conversion runs: how far it has come, and a way
// to stop it. "キャンセル", Escape and the close box all ask it to stop.
class TProgressWindow : public TForm {
 public:
  explicit TProgressWindow(HWND owner);

  HWND Label1;
  HWND ProgressBar1;
  HWND CancelButton;

  // The share of `total` done; a total below 1 shows a busy bar.
  void SetProgress(std::uint64_t done, std::int64_t total);
  bool StopAsked() const { return stopAsked_; }

 protected:
  void Click(HWND button) override;
  void Escape() override { AskToStop(); }
  void CloseAsked() override { AskToStop(); }

 private:
  void AskToStop();  // the conversion closes the window once it has stopped
  bool stopAsked_ = false;
  bool busy_ = false;
};

}  // namespace kolvarin

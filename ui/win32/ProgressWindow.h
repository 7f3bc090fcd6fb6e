#pragma once

#include <cstdint>

#include "CancelGate.h"
#include "Form.h"
#include "ProgressDisplay.h"

namespace kolvarin {

// The small window over the main one while a long conversion runs: how far it has come, and a way
// to stop it. "キャンセル", Escape and the close box all ask it to stop.
class TProgressWindow : public TForm {
 public:
  explicit TProgressWindow(HWND owner);

  HWND Label1;  // what the job is doing
  HWND ProgressBar1;
  HWND Label2;  // how far it has come
  HWND CancelButton;

  void Display(const ProgressDisplay& display);
  bool StopAsked() const { return cancel_.StopAsked(); }

 protected:
  void Click(HWND button) override;
  void Escape() override { AskToStop(); }
  void CloseAsked() override { AskToStop(); }

 private:
  void AskToStop();  // the conversion closes the window once it has stopped
  CancelGate cancel_;
  bool busy_ = false;
};

}  // namespace kolvarin

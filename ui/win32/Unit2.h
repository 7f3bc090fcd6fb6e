#pragma once

#include "Form.h"

namespace kolvarin {

// The About box: the program's name, version and credits.
class TAboutBox : public TForm {
 public:
  explicit TAboutBox(HWND owner);

  HWND Panel1;
  HWND ProgramIcon;
  HWND ProductName;
  HWND Version;
  HWND Copyright;
  HWND Label1;
  HWND OKButton;

  static constexpr int mrOk = 1;
  static constexpr int mrCancel = 2;

  // Shows the box centred on the screen, with its owner disabled, until it is closed; returns
  // its result.
  int ShowModal();

 protected:
  void Click(HWND button) override;
  void CloseAsked() override { modalResult_ = mrCancel; }
  // There is no cancel button, so Escape does nothing.

 private:
  int modalResult_ = 0;
};

extern TAboutBox* AboutBox;

}  // namespace kolvarin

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
  // The close box closes it as cancelled. Escape does nothing: there is no cancel button.
  void CloseAsked() override { modalResult_ = mrCancel; }

 private:
  int modalResult_ = 0;
};

extern TAboutBox* AboutBox;

}  // namespace kolvarin

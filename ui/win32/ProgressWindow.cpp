/*
 * Shows how a running job stands and records the wish to stop it. Display carries each new state
 * to the controls, while AskToStop passes a request to the gate that StopAsked reads; the window
 * itself stays open.
 */
#include "ProgressWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "Application.h"

namespace kolvarin {

TProgressWindow::TProgressWindow(HWND owner) : TForm(ProgressWindowDesign(), owner) {
  SetText(Handle(),
          Application() != nullptr ? Application()->Title : std::string(kApplicationTitle));
  Label1 = Component("Label1");
  ProgressBar1 = Component("ProgressBar1");
  Label2 = Component("Label2");
  CancelButton = Component("CancelButton");
  ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, ProgressDisplay::kSteps);
  CentreOverOwner();
}

void TProgressWindow::Display(const ProgressDisplay& display) {
  SetText(Label1, display.stage);
  SetText(Label2, display.figures);
  // A negative permille means the progress is unknown, shown by a moving marquee.
  const bool busy = display.permille < 0;
  // The style changes only when the mode does, and before PBM_SETMARQUEE, which needs it in place.
  if (busy != busy_) {
    busy_ = busy;
    const LONG_PTR style = ::GetWindowLongPtrW(ProgressBar1, GWL_STYLE);
    ::SetWindowLongPtrW(ProgressBar1, GWL_STYLE, busy ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    ::SendMessageW(ProgressBar1, PBM_SETMARQUEE, busy, 0);
  }
  if (!busy) ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(display.permille), 0);
  cancel_.SetCancellable(display.cancellable);
  ::EnableWindow(CancelButton, cancel_.CancelEnabled() ? TRUE : FALSE);
}

void TProgressWindow::Click(HWND button) {
  if (button == CancelButton) AskToStop();
}

void TProgressWindow::AskToStop() {
  if (cancel_.Ask()) ::EnableWindow(CancelButton, FALSE);
}

}  // namespace kolvarin

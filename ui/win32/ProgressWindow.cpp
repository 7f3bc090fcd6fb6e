#include "ProgressWindow.h"

#include <commctrl.h>

#include <algorithm>

#include "Application.h"

namespace kolvarin {

namespace {
constexpr int kSteps = 1000;
}

TProgressWindow::TProgressWindow(HWND owner) : TForm(ProgressWindowDesign(), owner) {
  SetText(Handle(), Application() != nullptr ? Application()->Title : "kolvarin");
  Label1 = Component("Label1");
  ProgressBar1 = Component("ProgressBar1");
  CancelButton = Component("CancelButton");
  ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, kSteps);
  CentreOnScreen();
}

void TProgressWindow::SetProgress(std::uint64_t done, std::int64_t total) {
  const bool busy = total < 1;
  if (busy != busy_) {
    busy_ = busy;
    const LONG_PTR style = ::GetWindowLongPtrW(ProgressBar1, GWL_STYLE);
    ::SetWindowLongPtrW(ProgressBar1, GWL_STYLE, busy ? style | PBS_MARQUEE : style & ~PBS_MARQUEE);
    ::SendMessageW(ProgressBar1, PBM_SETMARQUEE, busy, 0);
  }
  if (busy) return;
  const auto whole = static_cast<std::uint64_t>(total);
  ::SendMessageW(ProgressBar1, PBM_SETPOS,
                 static_cast<WPARAM>(std::min(done, whole) * kSteps / whole), 0);
}

void TProgressWindow::Click(HWND button) {
  if (button == CancelButton) AskToStop();
}

void TProgressWindow::AskToStop() {
  stopAsked_ = true;
  ::EnableWindow(CancelButton, FALSE);
}

}  // namespace kolvarin

/*
 * Scales design lengths and places a finished form on a monitor's work area, which leaves out the
 * taskbar. Both centring methods use the window's current size, so they belong after its layout.
 */
#include "Screen.h"

#include "Form.h"

namespace kolvarin {

// Rounds to the nearest whole: at 120 DPI, 15 becomes 19 (18.75).
int Scale(int length, UINT dpi) {
  return ::MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

void TForm::CentreOnScreen() {
  MONITORINFO monitor = {};
  // The size must be filled in before the call, or it fails.
  monitor.cbSize = sizeof(monitor);
  const HWND owner = ::GetWindow(window_, GW_OWNER);
  ::GetMonitorInfoW(
      ::MonitorFromWindow(owner != nullptr ? owner : window_, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT frame;
  ::GetWindowRect(window_, &frame);
  const RECT& work = monitor.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  ::SetWindowPos(window_, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::CentreOverOwner() {
  const HWND owner = ::GetWindow(window_, GW_OWNER);
  if (owner == nullptr) return CentreOnScreen();
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  RECT frame, over;
  ::GetWindowRect(window_, &frame);
  ::GetWindowRect(owner, &over);
  const RECT& work = monitor.rcWork;
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  // Keeps the window within the work area. With a work area from 0 to 1920 and a width of 400, a
  // centred left of 1600 is pulled back to 1520.
  const auto clamp = [](LONG at, LONG low, LONG high) {
    return at > high ? high : at < low ? low : at;
  };
  const LONG left =
      clamp(over.left + (over.right - over.left - width) / 2, work.left, work.right - width);
  const LONG top =
      clamp(over.top + (over.bottom - over.top - height) / 2, work.top, work.bottom - height);
  ::SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace kolvarin

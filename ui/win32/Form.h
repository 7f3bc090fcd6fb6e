#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "Controls.h"
#include "FormDesign.h"
#include "Panel.h"
#include "Screen.h"

namespace kolvarin {

// A top-level window built from its design: the frame, the components with the form font and
// the tab order, every size and place scaled from 96 DPI to the monitor's and redone when the
// window moves to a monitor of another density. Destroying the object destroys the window.
class TForm {
 public:
  TForm(const FormDesign& design, HWND owner);
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  HWND Handle() const { return window_; }
  HWND Component(std::string_view name) const;

  // The label a screen reader names `control` by: the static text just before it in z-order.
  static void NameBy(HWND label, HWND control);
  // What a screen reader says of `control` besides its name (an accessibility annotation).
  static void Describe(HWND control, std::string_view description);
  // The whole text of an edit as its tooltip, for a path too long to show.
  void ShowAsTooltip(HWND edit);

  void Show();
  // The wait cursor over this window and its controls alone, while it is busy.
  void ShowWaitCursor(bool wait);
  // Centred on its owner's monitor (or its own, without one), as designed for forms without a
  // place of their own.
  void CentreOnScreen();
  // Centred over its owner, kept on the owner's monitor.
  void CentreOverOwner();

 protected:
  // A click on one of the form's buttons, by mouse, Space, or Enter.
  virtual void Click(HWND /*button*/) {}
  virtual void Escape() {}
  // The close box, Alt+F4, or the system menu's close.
  virtual void CloseAsked() {}
  // Any message before the form's own handling; true when handled, with `result` set.
  virtual bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
  void Build();
  void Layout(UINT dpi);
  void LoadIcons(UINT dpi);
  void Enter();

  const FormDesign& design_;
  HWND window_ = nullptr;
  std::vector<HWND> components_;  // as the design lists them
  HFONT font_ = nullptr;
  HICON smallIcon_ = nullptr;  // the caption's and the taskbar's, at the window's density
  HICON largeIcon_ = nullptr;
  HWND focus_ = nullptr;  // kept while another window is active
  HWND tooltips_ = nullptr;
  bool waitCursor_ = false;
};

}  // namespace kolvarin

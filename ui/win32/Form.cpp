/*
 * Makes a form's window from its design and turns the window's messages into calls on the form
 * object. The constructor registers the classes, creates an unsized window, then builds, lays out
 * and gives it icons. Each message enters at Procedure, which finds the object through the
 * window's user data and passes it to Dispatch. There HandleMessage has the first say, and what it
 * leaves may end in Click, Escape or CloseAsked, or go to the system's default handling.
 */
#include "Form.h"

#include <exception>
#include <stdexcept>

#include "Application.h"
#include "FormParts.h"
#include "WideText.h"

// The forms' window classes, their making, and their messages.
namespace kolvarin {

using platform::Utf16;

namespace {

void RegisterClasses(WNDPROC formProcedure) {
  // A function-local static, so the classes are registered by the first form only; later calls
  // find it set.
  static const bool registered = [formProcedure] {
    WNDCLASSEXW form = {};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = formProcedure;
    form.hInstance = Instance();
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    // A class background may be a system colour number plus one in place of a brush.
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kDialogClass;
    ::RegisterClassExW(&form);
    // Set only after the dialog class is registered from the same structure, which keeps that
    // class without an icon.
    form.hIcon = ::LoadIconW(Instance(), L"MAINICON");
    form.hIconSm = static_cast<HICON>(::LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
    form.lpszClassName = kFormClass;
    ::RegisterClassExW(&form);
    RegisterPartClasses();
    return true;
  }();
  (void)registered;
}

}  // namespace

void TForm::ShowWaitCursor(bool wait) {
  // Set before the cursor is moved onto its own place, because Dispatch reads it when the
  // resulting WM_SETCURSOR arrives.
  waitCursor_ = wait;
  POINT point;
  ::GetCursorPos(&point);
  ::SetCursorPos(point.x, point.y);  // the cursor is asked for again
}

// Keeps a reference to the design, which must therefore outlive the form. Messages sent while this
// constructor runs reach TForm's own virtual methods, not a derived form's.
TForm::TForm(const FormDesign& design, HWND owner) : design_(design) {
  RegisterClasses(&TForm::Procedure);
  const Frame frame = FrameOf(design.border);
  const UINT dpi = ::GetDpiForSystem();
  int left = design.centred ? CW_USEDEFAULT : Scale(design.left, dpi);
  int top = design.centred ? CW_USEDEFAULT : Scale(design.top, dpi);
  if (design.centred && owner != nullptr) {
    // Made on the owner's monitor, at that monitor's density, and centred there once its size
    // is known; not on the primary one.
    MONITORINFO monitor = {};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
    left = monitor.rcWork.left;
    top = monitor.rcWork.top;
  }
  ::CreateWindowExW(frame.exStyle, design.border == FormBorder::kDialog ? kDialogClass : kFormClass,
                    Utf16(design.caption).c_str(), frame.style, left, top, 0, 0, owner, nullptr,
                    Instance(), this);
  // Procedure fills in window_ during WM_NCCREATE, so it is already set while the window is still
  // being created, and the call's return value isn't needed.
  if (window_ == nullptr) throw std::runtime_error("Failed to create the window");
  Build();
  // The density is read from the finished window, since its monitor may differ from the system
  // density used for the first position.
  Layout(::GetDpiForWindow(window_));
  LoadIcons(::GetDpiForWindow(window_));
}

TForm::~TForm() {
  // Null when the window has already gone, as after a close, because Procedure clears it on
  // WM_NCDESTROY. The window goes before the font its controls may still use. Derived overrides no
  // longer run at this point, so a derived HandleMessage doesn't see this WM_DESTROY.
  if (window_ != nullptr) ::DestroyWindow(window_);
  if (font_ != nullptr) ::DeleteObject(font_);
  for (const HICON icon : {smallIcon_, largeIcon_}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

// The handles and the design's entries share their indexes, so both lists must keep the same
// order. An unknown name gives nullptr.
HWND TForm::Component(std::string_view name) const {
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (design_.components[i].name == name) return components_[i];
  }
  return nullptr;
}

void TForm::Show() {
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

void TForm::Enter() {
  // On a focused button Enter presses it; elsewhere it presses the default button, if any.
  const HWND focus = ::GetFocus();
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (components_[i] == focus && design_.components[i].kind == ComponentKind::kButton) {
      return Click(focus);
    }
  }
  for (std::size_t i = 0; i < components_.size(); ++i) {
    // A disabled default button is passed over, so Enter then does nothing.
    if (design_.components[i].isDefault && ::IsWindowEnabled(components_[i])) {
      return Click(components_[i]);
    }
  }
}

bool TForm::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // The derived form comes first and can replace any handling below by returning true.
  if (HandleMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CTLCOLORSTATIC:
      return FaceColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_COMMAND: {
      const auto control = reinterpret_cast<HWND>(lParam);
      if (control != nullptr && HIWORD(wParam) == BN_CLICKED) {
        Click(control);
      } else if (control == nullptr && LOWORD(wParam) == IDOK) {
        Enter();
      } else if (control == nullptr && LOWORD(wParam) == IDCANCEL) {
        Escape();
      }
      return 0;
    }
    case WM_CLOSE:
      CloseAsked();
      return 0;
    case WM_ACTIVATE:
      // The keyboard comes back to where it was, or to the first tab stop.
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        // Only a control inside this form is remembered; focus elsewhere leaves the earlier one in
        // place.
        if (focus != nullptr && ::IsChild(window_, focus)) focus_ = focus;
      } else {
        // The remembered control may have been destroyed meanwhile, hence the check before it is
        // used.
        HWND focus = focus_ != nullptr && ::IsWindow(focus_) ? focus_ : nullptr;
        if (focus == nullptr) focus = ::GetNextDlgTabItem(window_, nullptr, FALSE);
        if (focus != nullptr) ::SetFocus(focus);
      }
      // Not passed on: the default handling would put the focus on the form itself.
      return 0;
    case WM_SETCURSOR:
      if (waitCursor_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        // TRUE ends the search for a cursor. Controls offer this message to their parent first, so
        // the wait cursor covers them too.
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      Layout(HIWORD(wParam));
      LoadIcons(HIWORD(wParam));
      // Only the position is taken from the suggested rectangle; the size is left as it stands
      // after Layout.
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    default:
      break;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK TForm::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    form->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  // Some messages come before WM_NCCREATE, when no object is tied to the window yet.
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  // The last message a window gets: the tie is cut both ways, so neither side keeps a stale
  // pointer.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    form->window_ = nullptr;
    return ::DefWindowProcW(window, message, wParam, lParam);
  }
  // No exception may cross the system's frames: the application object shows it instead.
  try {
    return form->Dispatch(message, wParam, lParam);
  } catch (const std::exception& error) {
    if (Application() != nullptr) Application()->ShowException(error);
    return 0;
  }
}

}  // namespace kolvarin

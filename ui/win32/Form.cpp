#include "Form.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "Application.h"
#include "WideText.h"

namespace kolvarin {

using platform::Utf16;
using platform::Utf8;

namespace {

constexpr wchar_t kFormClass[] = L"KolvarinForm";
constexpr wchar_t kDialogClass[] = L"KolvarinDialog";  // no icon in the caption
constexpr wchar_t kPanelClass[] = L"KolvarinPanel";
constexpr wchar_t kImageClass[] = L"KolvarinImage";
constexpr int kFirstComponentId = 100;
constexpr int kLabelHeight = 12;

HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

bool IsClass(HWND window, const wchar_t* name) {
  wchar_t found[32] = {};
  ::GetClassNameW(window, found, 32);
  return ::lstrcmpiW(found, name) == 0;
}

// Labels and panels on the button face, the read-only edits white as any edit.
LRESULT Colour(HDC dc, HWND control) {
  const int colour = IsClass(control, L"Edit") ? COLOR_WINDOW : COLOR_BTNFACE;
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ::GetSysColor(colour));
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(colour));
}

UINT EdgeOf(const ComponentDesign& panel) {
  UINT edge = 0;
  if (panel.bevelOuter == Bevel::kRaised) edge |= BDR_RAISEDOUTER;
  if (panel.bevelOuter == Bevel::kLowered) edge |= BDR_SUNKENOUTER;
  if (panel.bevelInner == Bevel::kRaised) edge |= BDR_RAISEDINNER;
  if (panel.bevelInner == Bevel::kLowered) edge |= BDR_SUNKENINNER;
  return edge;
}

LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = ::BeginPaint(window, &paint);
      const auto* design =
          reinterpret_cast<const ComponentDesign*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
      RECT rect;
      ::GetClientRect(window, &rect);
      if (design != nullptr) ::DrawEdge(dc, &rect, EdgeOf(*design), BF_RECT);
      ::EndPaint(window, &paint);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      return Colour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    default:
      return ::DefWindowProcW(window, message, wParam, lParam);
  }
}

LRESULT CALLBACK ImageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return ::DefWindowProcW(window, message, wParam, lParam);
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(window, &paint);
  if (const auto* picture =
          reinterpret_cast<const XpmPicture*>(::GetWindowLongPtrW(window, GWLP_USERDATA))) {
    // Transparent pixels take the button face.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const std::uint32_t faceRgb = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
    std::vector<std::uint32_t> pixels(picture->pixels);
    for (std::uint32_t& pixel : pixels) {
      if (pixel >> 24 == 0) pixel = faceRgb;
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = picture->width;
    info.bmiHeader.biHeight = -picture->height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    RECT rect;
    ::GetClientRect(window, &rect);
    ::SetStretchBltMode(dc, COLORONCOLOR);
    ::StretchDIBits(dc, 0, 0, rect.right, rect.bottom, 0, 0, picture->width, picture->height,
                    pixels.data(), &info, DIB_RGB_COLORS, SRCCOPY);
  }
  ::EndPaint(window, &paint);
  return 0;
}

void RegisterClasses(WNDPROC formProcedure) {
  static const bool registered = [formProcedure] {
    WNDCLASSEXW form = {};
    form.cbSize = sizeof(form);
    form.lpfnWndProc = formProcedure;
    form.hInstance = Instance();
    form.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    form.lpszClassName = kDialogClass;
    ::RegisterClassExW(&form);
    form.hIcon = ::LoadIconW(Instance(), L"MAINICON");
    form.hIconSm = static_cast<HICON>(::LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                                   ::GetSystemMetrics(SM_CXSMICON),
                                                   ::GetSystemMetrics(SM_CYSMICON), 0));
    form.lpszClassName = kFormClass;
    ::RegisterClassExW(&form);
    WNDCLASSEXW part = {};
    part.cbSize = sizeof(part);
    part.hInstance = Instance();
    part.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    part.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    part.lpfnWndProc = PanelProcedure;
    part.lpszClassName = kPanelClass;
    ::RegisterClassExW(&part);
    part.lpfnWndProc = ImageProcedure;
    part.lpszClassName = kImageClass;
    ::RegisterClassExW(&part);
    return true;
  }();
  (void)registered;
}

struct Frame {
  DWORD style;
  DWORD exStyle;
};

Frame FrameOf(FormBorder border) {
  // A fixed frame: no sizing border, no maximise; the dialog's has no icon and no minimise.
  if (border == FormBorder::kDialog) {
    return {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME};
  }
  return {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0};
}

struct Control {
  const wchar_t* windowClass;
  DWORD style;
  DWORD exStyle = 0;
};

Control ControlOf(const ComponentDesign& design) {
  constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
  switch (design.kind) {
    case ComponentKind::kLabel:
      return {L"STATIC", kChild | SS_LEFT | SS_NOPREFIX};
    case ComponentKind::kEdit:
      return {L"EDIT", kChild | ES_AUTOHSCROLL | (design.readOnly ? ES_READONLY : 0u),
              WS_EX_CLIENTEDGE};
    case ComponentKind::kButton:
      return {L"BUTTON", kChild | (design.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)};
    case ComponentKind::kComboBox:
      return {WC_COMBOBOXW, kChild | WS_VSCROLL | CBS_DROPDOWNLIST};
    case ComponentKind::kPanel:
      return {kPanelClass, kChild | WS_CLIPSIBLINGS | WS_CLIPCHILDREN};
    case ComponentKind::kImage:
      return {kImageClass, kChild};
    case ComponentKind::kProgressBar:
      return {PROGRESS_CLASSW, kChild | PBS_SMOOTH};
  }
  return {L"STATIC", kChild};
}

// Whether Tab stops at it: only what takes the keyboard.
bool TakesFocus(const ComponentDesign& design) {
  return design.tabOrder >= 0 &&
         (design.kind == ComponentKind::kEdit || design.kind == ComponentKind::kButton ||
          design.kind == ComponentKind::kComboBox);
}

}  // namespace

int Scale(int length, UINT dpi) {
  return ::MulDiv(length, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

std::string TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void SetText(HWND window, std::string_view text) { ::SetWindowTextW(window, Utf16(text).c_str()); }

std::string ItemText(HWND combo, int index) {
  const auto item = static_cast<WPARAM>(index);
  std::wstring text(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, item, 0)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      ::SendMessageW(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
  return Utf8(text);
}

void SetPicture(HWND image, const XpmPicture& picture) {
  ::SetWindowLongPtrW(image, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&picture));
  ::InvalidateRect(image, nullptr, TRUE);
}

void TForm::ShowWaitCursor(bool wait) {
  waitCursor_ = wait;
  POINT point;
  ::GetCursorPos(&point);
  ::SetCursorPos(point.x, point.y);  // the cursor is asked for again
}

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
  if (window_ == nullptr) throw std::runtime_error("Failed to create the window");
  Build();
  Layout(::GetDpiForWindow(window_));
  LoadIcons(::GetDpiForWindow(window_));
}

TForm::~TForm() {
  if (window_ != nullptr) ::DestroyWindow(window_);
  if (font_ != nullptr) ::DeleteObject(font_);
  for (const HICON icon : {smallIcon_, largeIcon_}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

// The class's icons are drawn at the system's density; each window gets its own at its monitor's,
// so that the caption icon is sharp on every monitor.
void TForm::LoadIcons(UINT dpi) {
  if (design_.border == FormBorder::kDialog) return;  // a dialog frame shows no icon
  const HICON oldSmall = smallIcon_;
  const HICON oldLarge = largeIcon_;
  const auto load = [dpi](int width, int height) {
    return static_cast<HICON>(::LoadImageW(Instance(), L"MAINICON", IMAGE_ICON,
                                           ::GetSystemMetricsForDpi(width, dpi),
                                           ::GetSystemMetricsForDpi(height, dpi), 0));
  };
  smallIcon_ = load(SM_CXSMICON, SM_CYSMICON);
  largeIcon_ = load(SM_CXICON, SM_CYICON);
  ::SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
  ::SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(largeIcon_));
  for (const HICON icon : {oldSmall, oldLarge}) {
    if (icon != nullptr) ::DestroyIcon(icon);
  }
}

HWND TForm::Component(std::string_view name) const {
  for (std::size_t i = 0; i < components_.size(); ++i) {
    if (design_.components[i].name == name) return components_[i];
  }
  return nullptr;
}

void TForm::Build() {
  std::vector<std::pair<int, HWND>> tabStops;
  for (std::size_t i = 0; i < design_.components.size(); ++i) {
    const ComponentDesign& design = design_.components[i];
    const Control control = ControlOf(design);
    const HWND parent = design.parent.empty() ? window_ : Component(design.parent);
    const HWND child = ::CreateWindowExW(
        control.exStyle, control.windowClass, Utf16(design.text).c_str(),
        control.style | (TakesFocus(design) ? WS_TABSTOP : 0u), 0, 0, 0, 0, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstComponentId + i)), Instance(), nullptr);
    components_.push_back(child);
    if (design.kind == ComponentKind::kComboBox) {
      ::SetWindowTextW(child, L"");
      std::string_view items = design.text;
      while (!items.empty()) {
        const std::size_t end = std::min(items.find('\n'), items.size());
        ::SendMessageW(child, CB_ADDSTRING, 0,
                       reinterpret_cast<LPARAM>(Utf16(items.substr(0, end)).c_str()));
        items.remove_prefix(std::min(end + 1, items.size()));
      }
      ::SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    if (design.kind == ComponentKind::kPanel) {
      ::SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&design));
    }
    if (design.tabOrder >= 0 && parent == window_) tabStops.emplace_back(design.tabOrder, child);
  }
  // Tab goes through the windows in their z-order.
  std::sort(tabStops.begin(), tabStops.end());
  HWND previous = HWND_TOP;
  for (const auto& [order, child] : tabStops) {
    ::SetWindowPos(child, previous, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = child;
  }
}

void TForm::Layout(UINT dpi) {
  const HFONT old = font_;
  font_ = ::CreateFontW(-Scale(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");

  const Frame frame = FrameOf(design_.border);
  RECT outer = {0, 0, Scale(design_.clientWidth, dpi), Scale(design_.clientHeight, dpi)};
  ::AdjustWindowRectExForDpi(&outer, frame.style, FALSE, frame.exStyle, dpi);
  ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const HDC dc = ::GetDC(window_);
  const HGDIOBJ before = ::SelectObject(dc, font_);
  for (std::size_t i = 0; i < components_.size(); ++i) {
    const ComponentDesign& design = design_.components[i];
    const HWND child = components_[i];
    ::SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    int width = Scale(design.width, dpi);
    int height = Scale(design.height, dpi);
    if (design.kind == ComponentKind::kLabel) {
      // A label grows to its text, so a wider substitute font never cuts it short.
      const std::wstring text = Utf16(design.text);
      SIZE extent = {};
      ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      width = std::max(width, static_cast<int>(extent.cx));
      height = std::max(Scale(kLabelHeight, dpi), static_cast<int>(extent.cy));
    }
    if (design.kind == ComponentKind::kComboBox) height *= 6;  // the list that drops down
    ::MoveWindow(child, Scale(design.left, dpi), Scale(design.top, dpi), width, height, TRUE);
  }
  ::SelectObject(dc, before);
  ::ReleaseDC(window_, dc);
  if (old != nullptr) ::DeleteObject(old);
  ::InvalidateRect(window_, nullptr, TRUE);
}

void TForm::NameBy(HWND label, HWND control) {
  const HWND before = ::GetWindow(control, GW_HWNDPREV);
  ::SetWindowPos(label, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Describe(HWND control, std::string_view description) {
  IAccPropServices* services = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
    return;  // no accessibility services: nothing to tell them
  }
  // The annotation stays with the window until it is destroyed.
  services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                           PROPID_ACC_DESCRIPTION, platform::Utf16(description).c_str());
  services->Release();
}

void TForm::ShowAsTooltip(HWND edit) {
  if (tooltips_ == nullptr) {
    tooltips_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, Instance(), nullptr);
  }
  std::wstring text = Utf16(TextOf(edit));
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(edit);
  tool.lpszText = text.data();
  ::SendMessageW(tooltips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (!text.empty()) ::SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void TForm::Show() {
  ::ShowWindow(window_, SW_SHOW);
  ::SetForegroundWindow(window_);
}

void TForm::CentreOnScreen() {
  MONITORINFO monitor = {};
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
  const auto clamp = [](LONG at, LONG low, LONG high) {
    return at > high ? high : at < low ? low : at;
  };
  const LONG left =
      clamp(over.left + (over.right - over.left - width) / 2, work.left, work.right - width);
  const LONG top =
      clamp(over.top + (over.bottom - over.top - height) / 2, work.top, work.bottom - height);
  ::SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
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
    if (design_.components[i].isDefault && ::IsWindowEnabled(components_[i])) {
      return Click(components_[i]);
    }
  }
}

bool TForm::HandleMessage(UINT, WPARAM, LPARAM, LRESULT&) { return false; }

LRESULT TForm::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (HandleMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_CTLCOLORSTATIC:
      return Colour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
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
        if (focus != nullptr && ::IsChild(window_, focus)) focus_ = focus;
      } else {
        HWND focus = focus_ != nullptr && ::IsWindow(focus_) ? focus_ : nullptr;
        if (focus == nullptr) focus = ::GetNextDlgTabItem(window_, nullptr, FALSE);
        if (focus != nullptr) ::SetFocus(focus);
      }
      return 0;
    case WM_SETCURSOR:
      if (waitCursor_) {
        ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DPICHANGED: {
      Layout(HIWORD(wParam));
      LoadIcons(HIWORD(wParam));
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
  if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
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

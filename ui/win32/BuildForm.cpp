/*
 * Turns a form's design into Win32 child windows. Build creates them without size, one for each
 * component in design order, so that one index serves both components_ and design_.components.
 * Layout then gives them font, place and size for a density, and can run again for another one.
 * LoadIcons replaces the caption icons in the same repeatable way.
 */
#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "DesignRules.h"
#include "Form.h"
#include "FormParts.h"
#include "WideText.h"

// The components made from the design, laid out at the window's density, and its icons.
namespace kolvarin {

using platform::Utf16;

namespace {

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
      // The clip styles keep the panel's painting off its children and off siblings that overlap
      // it.
      return {kPanelClass, kChild | WS_CLIPSIBLINGS | WS_CLIPCHILDREN};
    case ComponentKind::kImage:
      return {kImageClass, kChild};
    case ComponentKind::kProgressBar:
      return {PROGRESS_CLASSW, kChild | PBS_SMOOTH};
  }
  // Reached only by a value outside the cases above, which becomes a plain static control.
  return {L"STATIC", kChild};
}

}  // namespace

// The class's icons are drawn at the system's density; each window gets its own at its monitor's,
// so that the caption icon is sharp on every monitor.
void TForm::LoadIcons(UINT dpi) {
  if (design_.border == FormBorder::kDialog) return;  // a dialog frame shows no icon
  // The window goes on using its old icons until WM_SETICON replaces them, so they are kept here
  // and destroyed last.
  const HICON oldSmall = smallIcon_;
  const HICON oldLarge = largeIcon_;
  const auto load = [dpi](int width, int height) {
    // Loaded without LR_SHARED, so each icon belongs to the form and has to be freed with
    // DestroyIcon.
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

void TForm::Build() {
  const std::vector<std::size_t> tabStops = TabStops(design_);
  for (std::size_t i = 0; i < design_.components.size(); ++i) {
    const ComponentDesign& design = design_.components[i];
    const Control control = ControlOf(design);
    // The parent's window must already exist here, so a panel has to come before its children in
    // the design.
    const HWND parent = design.parent.empty() ? window_ : Component(design.parent);
    // Position and size stay zero until Layout. The control id is the index added to
    // kFirstComponentId, so the third component gets kFirstComponentId + 2.
    const HWND child = ::CreateWindowExW(
        control.exStyle, control.windowClass, Utf16(design.text).c_str(),
        control.style | (std::ranges::count(tabStops, i) != 0 ? WS_TABSTOP : 0u), 0, 0, 0, 0,
        parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstComponentId + i)), Instance(),
        nullptr);
    components_.push_back(child);
    // The list is filled from the design and starts with nothing chosen: an index of -1 clears the
    // selection.
    if (design.kind == ComponentKind::kComboBox) {
      ::SetWindowTextW(child, L"");
      for (const std::string_view item : ListItems(design)) {
        ::SendMessageW(child, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(item).c_str()));
      }
      ::SendMessageW(child, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    }
    // The panel's window keeps a bare pointer to its design entry, so design_.components must
    // neither move nor be freed while the panel lives.
    if (design.kind == ComponentKind::kPanel) {
      ::SetWindowLongPtrW(child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&design));
    }
  }
  // Tab goes through the windows in their z-order.
  HWND previous = HWND_TOP;
  // Each stop is placed right behind the one before it. With stops 4, 2 and 7, window 4 goes to
  // the top, 2 below it and 7 below that.
  for (const std::size_t stop : tabStops) {
    ::SetWindowPos(components_[stop], previous, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    previous = components_[stop];
  }
}

void TForm::Layout(UINT dpi) {
  const HFONT old = font_;
  // A negative height asks for the height of the characters rather than of the whole cell, which
  // would include the internal leading.
  font_ = ::CreateFontW(-Scale(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET,
                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                        DEFAULT_PITCH | FF_DONTCARE, L"ＭＳ Ｐゴシック");

  const Frame frame = FrameOf(design_.border);
  // The design gives the client area, and the adjustment adds the frame around it, leaving left
  // and top at or below zero. A client width of 300 with 8 pixels of frame on each side gives -8
  // to 308, so the window is 316 wide.
  RECT outer = {0, 0, Scale(design_.clientWidth, dpi), Scale(design_.clientHeight, dpi)};
  ::AdjustWindowRectExForDpi(&outer, frame.style, FALSE, frame.exStyle, dpi);
  ::SetWindowPos(window_, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const HDC dc = ::GetDC(window_);
  // Text is measured in whatever font the device context holds, so the new font is selected for
  // the loop and the former one put back before the release.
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
      const Extent grown =
          LabelExtent({width, height}, {static_cast<int>(extent.cx), static_cast<int>(extent.cy)});
      width = grown.width;
      height = grown.height;
    }
    // A combo box takes its height with the list included: a design height that scales to 20 is
    // passed as 120.
    if (design.kind == ComponentKind::kComboBox) height *= 6;  // the list that drops down
    ::MoveWindow(child, Scale(design.left, dpi), Scale(design.top, dpi), width, height, TRUE);
  }
  ::SelectObject(dc, before);
  ::ReleaseDC(window_, dc);
  // Windows do not copy the font they are given, so the old one is deleted only after every
  // component has received the new one.
  if (old != nullptr) ::DeleteObject(old);
  ::InvalidateRect(window_, nullptr, TRUE);
}

}  // namespace kolvarin

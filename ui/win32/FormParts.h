#pragma once

#include <windows.h>

#include "FormDesign.h"

// What the files of the Windows forms share among themselves.
namespace kolvarin {

inline HINSTANCE Instance() { return ::GetModuleHandleW(nullptr); }

inline constexpr wchar_t kFormClass[] = L"KolvarinForm";
inline constexpr wchar_t kDialogClass[] = L"KolvarinDialog";  // no icon in the caption
inline constexpr wchar_t kPanelClass[] = L"KolvarinPanel";
inline constexpr wchar_t kImageClass[] = L"KolvarinImage";
inline constexpr int kFirstComponentId = 100;

struct Frame {
  DWORD style;
  DWORD exStyle;
};

inline Frame FrameOf(FormBorder border) {
  // A fixed frame: no sizing border, no maximise; the dialog's has no icon and no minimise.
  if (border == FormBorder::kDialog) {
    return {WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME};
  }
  return {WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN, 0};
}

// Registers the panels' and the images' window classes, once.
void RegisterPartClasses();

// The colours a label or a panel is drawn in, for WM_CTLCOLORSTATIC.
LRESULT FaceColour(HDC dc, HWND control);

}  // namespace kolvarin

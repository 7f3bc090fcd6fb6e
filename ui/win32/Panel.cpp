/*
 * Draws the two custom child windows of a form and picks the colours for labels, panels and
 * read-only edits. Both window procedures find what to draw through a pointer in the window's user
 * data: a panel its design, an image its picture. A null pointer draws nothing beyond the
 * background. The classes must be registered before such a window is created.
 */
#include "Panel.h"

#include <cstdint>
#include <vector>

#include "FormParts.h"

// The panels, drawn with their bevels, and the images, each a window class of its own.
namespace kolvarin {

namespace {

// Class names compare without regard to case. If the name can't be read, the buffer stays empty
// and nothing matches.
bool IsClass(HWND window, const wchar_t* name) {
  wchar_t found[32] = {};
  ::GetClassNameW(window, found, 32);
  return ::lstrcmpiW(found, name) == 0;
}

}  // namespace

// Labels and panels on the button face, the read-only edits white as any edit.
LRESULT FaceColour(HDC dc, HWND control) {
  // Read-only edits ask for their colours with the same message as labels, so the class tells them
  // apart.
  const int colour = IsClass(control, L"Edit") ? COLOR_WINDOW : COLOR_BTNFACE;
  ::SetTextColor(dc, ::GetSysColor(COLOR_WINDOWTEXT));
  ::SetBkColor(dc, ::GetSysColor(colour));
  // The system owns this brush, so nobody has to delete it.
  return reinterpret_cast<LRESULT>(::GetSysColorBrush(colour));
}

namespace {

// Each bevel adds its own flag, and any other value adds none: raised outside with lowered inside
// gives BDR_RAISEDOUTER | BDR_SUNKENINNER, a bump.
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
      // Begun and ended even without a design, since otherwise the area stays invalid and WM_PAINT
      // keeps coming.
      const HDC dc = ::BeginPaint(window, &paint);
      const auto* design =
          reinterpret_cast<const ComponentDesign*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
      RECT rect;
      ::GetClientRect(window, &rect);
      if (design != nullptr) ::DrawEdge(dc, &rect, EdgeOf(*design), BF_RECT);
      ::EndPaint(window, &paint);
      return 0;
    }
    // A control asks its direct parent for colours, so labels inside a panel ask here and not at
    // the form.
    case WM_CTLCOLORSTATIC:
      return FaceColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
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
    // COLORREF holds red in its lowest byte, the bitmap's pixels blue: a face of 0x0010C8F0
    // becomes 0x00F0C810.
    const std::uint32_t faceRgb = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
    // Worked on as a copy, so the picture keeps its transparent pixels and each paint uses the
    // current face colour.
    std::vector<std::uint32_t> pixels(picture->pixels);
    for (std::uint32_t& pixel : pixels) {
      // Only a top byte of 0 counts as transparent; any other value is drawn opaque.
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

}  // namespace

void RegisterPartClasses() {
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
}

// Only the address is stored. Panels keep their design in the same slot, so this must be given an
// image window.
void SetPicture(HWND image, const XpmPicture& picture) {
  ::SetWindowLongPtrW(image, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&picture));
  ::InvalidateRect(image, nullptr, TRUE);
}

}  // namespace kolvarin

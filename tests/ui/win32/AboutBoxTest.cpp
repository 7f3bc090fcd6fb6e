// The Windows About box: opened from the main window, closed by OK, Enter and its close box.
#include <windows.h>

#include <gtest/gtest.h>

#include "DialogSteps.h"
#include "Unit1.h"
#include "Unit2.h"

namespace kolvarin {
namespace {

using test::ChildTexts;
using test::DialogSteps;
using test::WindowTextOf;

// Tells the box from another window that comes up. A step that gets false here is tried again at
// the driver's next tick, so a window still on its way is waited for.
bool IsAboutBox(HWND window) { return window == AboutBox->Handle(); }

// Opens the box with "about", runs `inside` on it, and reports whether the box closed.
bool OpenAbout(std::vector<DialogSteps::Step> inside) {
  // The driver has to exist before the click, because the sent BM_CLICK returns after the box has
  // closed; from then until that moment the timer is what runs the steps.
  const DialogSteps driver(std::move(inside));
  ::SendMessageW(Form1->Button4, BM_CLICK, 0, 0);
  return driver.AllDone() && !::IsWindowVisible(AboutBox->Handle());
}

// A step that presses and releases a key in whichever control of the box has the focus. The
// messages are posted, so they pass through the box's message loop, where keys such as Enter and
// Escape can be treated as commands.
DialogSteps::Step Key(WPARAM key) {
  return [key](HWND box) {
    if (!IsAboutBox(box)) return false;
    ::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 0);
    ::PostMessageW(::GetFocus(), WM_KEYUP, key, 0);
    // Done means posted: the box reacts later, once its loop takes the messages. OpenAbout then
    // checks that it closed.
    return true;
  };
}

TEST(AboutBoxTest, ShowsTheProgramAndItsCreditsOverTheDisabledMainWindow) {
  bool mainDisabled = false;
  EXPECT_TRUE(OpenAbout({[&](HWND box) {
    if (!IsAboutBox(box)) return false;
    EXPECT_EQ(WindowTextOf(box), L"バージョン情報");
    RECT client;
    ::GetClientRect(box, &client);
    const int dpi = static_cast<int>(::GetDpiForWindow(box));
    // The design is 298 by 213 pixels at 96 DPI. At 144 DPI this asks for 447 by 320, as MulDiv
    // rounds 319.5 up.
    EXPECT_EQ(client.right, ::MulDiv(298, dpi, 96));
    EXPECT_EQ(client.bottom, ::MulDiv(213, dpi, 96));
    const LONG_PTR style = ::GetWindowLongPtrW(box, GWL_STYLE);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    EXPECT_TRUE(::GetWindowLongPtrW(box, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
    EXPECT_EQ(
        ChildTexts(box, L"Static"),
        (std::vector<std::wstring>{L"kolvarin", L"Version 0.1", L"Copyright (C) 2026 kolvarin",
                                   L"連絡先: kolvarin 開発チーム"}));
    EXPECT_EQ(::GetParent(AboutBox->ProductName), AboutBox->Panel1);
    EXPECT_EQ(::GetFocus(), AboutBox->OKButton);
    // Read while the box is still up, since the main window is expected to be enabled again as
    // soon as OpenAbout returns.
    mainDisabled = !::IsWindowEnabled(Form1->Handle());
    ::SendMessageW(AboutBox->OKButton, BM_CLICK, 0, 0);
    return true;
  }}));
  EXPECT_TRUE(mainDisabled);
  EXPECT_TRUE(::IsWindowEnabled(Form1->Handle()));
}

TEST(AboutBoxTest, EnterAndTheCloseBoxCloseItAndEscapeDoesNot) {
  EXPECT_TRUE(OpenAbout({Key(VK_RETURN)}));
  EXPECT_TRUE(OpenAbout({[](HWND box) {
    if (!IsAboutBox(box)) return false;
    ::PostMessageW(box, WM_SYSCOMMAND, SC_CLOSE, 0);
    return true;
  }}));

  // Zero stands for "the second step has not run yet"; the first try stores the tick count.
  DWORD escapedAt = 0;
  EXPECT_TRUE(OpenAbout({Key(VK_ESCAPE), [&](HWND box) {
                           // Still open a while after Escape; then OK closes it.
                           if (escapedAt == 0) escapedAt = ::GetTickCount();
                           // Returning false keeps the step waiting, tick after tick, until 300 ms
                           // have gone by. Had Escape closed the box, the click would return with
                           // this step undone, and AllDone would be false.
                           if (::GetTickCount() - escapedAt < 300) return false;
                           EXPECT_TRUE(::IsWindowVisible(box));
                           ::SendMessageW(AboutBox->OKButton, BM_CLICK, 0, 0);
                           return true;
                         }}));
}

}  // namespace
}  // namespace kolvarin

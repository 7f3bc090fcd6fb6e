/*
 * Drives modal windows from inside the message loop that they run, while the test itself is stuck
 * in the click that opened them. A thread timer calls Tick, which hands over to Run on the current
 * instance; Run finds the window now up and offers it to the next step until that step returns
 * true. One instance may live at a time, made before the click and destroyed after it, because the
 * timer callback reaches it through a single pointer. The step makers further down return closures
 * that either do their work on the window given or return false to be tried again.
 */
#include "DialogSteps.h"

#include <gtest/gtest.h>

#include "Application.h"
#include "Unit1.h"
#include "WideText.h"

namespace kolvarin::test {

namespace {
// The instance whose steps the ticks run. A timer callback has no argument for a pointer of one's
// own, so it is kept here; a second live instance would take the ticks away from the first.
DialogSteps* current = nullptr;
constexpr int kFileNameBox = 0x47C;   // cmb13, the name box of the common file dialog
constexpr int kFileNameEdit = 0x480;  // edt1, its older form

// The edit a name is typed into, inside the name box or the name box itself.
constexpr int kFileTypes = 0x470;  // cmb1, the filter list

// Finds the control that takes the file name, in whichever of the two dialog forms is up. Null
// means that the dialog has neither, or has not made it yet.
HWND NameEdit(HWND dialog) {
  HWND box = ::GetDlgItem(dialog, kFileNameBox);
  if (box == nullptr) return ::GetDlgItem(dialog, kFileNameEdit);
  // Goes down through the first child at each level, beginning with the box itself, so an edit
  // nested inside combo boxes is found and a plain edit is returned at once.
  for (HWND inner = box; inner != nullptr; inner = ::GetWindow(inner, GW_CHILD)) {
    if (ClassOf(inner) == L"Edit") return inner;
  }
  return box;
}
}  // namespace

// Both times count from construction. The first matters once the steps are all done and a window
// is still up; the second ends the wait for a step that does not get done.
DialogSteps::DialogSteps(std::vector<Step> steps, DWORD timeoutMs)
    : steps_(std::move(steps)),
      deadline_(::GetTickCount() + timeoutMs),
      givenUpAt_(::GetTickCount() + 120000) {
  current = this;
  // With no window the system picks the timer's id, which is kept for KillTimer, and any message
  // loop of this thread delivers the ticks, a modal dialog's own loop included.
  timer_ = ::SetTimer(nullptr, 0, 30, &DialogSteps::Tick);
}

DialogSteps::~DialogSteps() {
  ::KillTimer(nullptr, timer_);
  current = nullptr;
}

// KillTimer does not take back a tick already queued, so one may arrive after the destructor has
// cleared the pointer.
void CALLBACK DialogSteps::Tick(HWND, UINT, UINT_PTR, DWORD) {
  if (current != nullptr) current->Run();
}

void DialogSteps::Run() {
  // The signed difference stays right when the tick count wraps: with a limit of 5 and a count of
  // 0xFFFFFFFB it is -10, so not yet due. The flag makes this report come once, and next_ stays
  // put, so AllDone remains false.
  if (!givenUp_ && next_ < steps_.size() && static_cast<LONG>(::GetTickCount() - givenUpAt_) >= 0) {
    givenUp_ = true;
    const HWND shown = ::GetActiveWindow();
    ADD_FAILURE() << "step " << next_ + 1 << " of " << steps_.size()
                  << " not done after 120 s; the active window: "
                  << (shown == nullptr ? std::string("none")
                                       : ::testing::PrintToString(WindowTextOf(shown)) + " (" +
                                             ::testing::PrintToString(ClassOf(shown)) + ")");
    // Whatever is up goes, so that the click returns.
    if (shown != nullptr && shown != Form1->Handle()) {
      ::PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
      ::PostMessageW(shown, WM_CLOSE, 0, 0);
    }
  }
  HWND active = ::GetActiveWindow();
  if (active == nullptr || active == Form1->Handle() || !::IsWindowVisible(active)) {
    // A window over the main one that the window manager has not activated (yet): a busy machine.
    const HWND popup = ::GetWindow(Form1->Handle(), GW_ENABLEDPOPUP);
    if (popup == nullptr || popup == Form1->Handle() || !::IsWindowVisible(popup)) return;
    active = popup;
  }
  if (next_ < steps_.size()) {
    // One try of one step per tick. The following step gets the window that is up at a later tick,
    // not the one this step may just have closed.
    if (steps_[next_](active)) ++next_;
    return;
  }
  // With all steps done, a window is left alone until the deadline, as the last one may still be
  // closing.
  if (static_cast<LONG>(::GetTickCount() - deadline_) < 0) return;
  ADD_FAILURE() << "a window no step expected: " << ::testing::PrintToString(WindowTextOf(active));
  ::PostMessageW(active, WM_COMMAND, IDCANCEL, 0);
  ::PostMessageW(active, WM_CLOSE, 0, 0);
}

std::vector<std::wstring> FilterEntries(HWND dialog) {
  const HWND types = ::GetDlgItem(dialog, kFileTypes);
  std::vector<std::wstring> entries;
  const auto count = static_cast<int>(::SendMessageW(types, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) entries.push_back(platform::Utf16(ItemText(types, i)));
  return entries;
}

int ChosenFilter(HWND dialog) {
  return static_cast<int>(::SendMessageW(::GetDlgItem(dialog, kFileTypes), CB_GETCURSEL, 0, 0));
}

// CB_SETCURSEL by itself tells the parent nothing, so the dialog would go on with its old filter;
// the notifications are sent by hand for that reason.
void ChooseFilter(HWND dialog, int index) {
  const HWND types = ::GetDlgItem(dialog, kFileTypes);
  ::SendMessageW(types, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // As a choice made in the list: the selection changes, then ends.
  for (const WORD notification : {CBN_SELCHANGE, CBN_SELENDOK}) {
    ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(kFileTypes, notification),
                   reinterpret_cast<LPARAM>(types));
  }
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

std::wstring WindowTextOf(HWND window) { return platform::Utf16(TextOf(window)); }

// The enumeration goes through grandchildren too, so labels inside a panel are found. Class names
// are compared without regard to case, and empty texts are kept.
std::vector<std::wstring> ChildTexts(HWND window, const wchar_t* windowClass) {
  // The callback cannot capture if it is to convert to a plain function pointer, so what it needs
  // travels through the LPARAM.
  struct Search {
    const wchar_t* windowClass;
    std::vector<std::wstring> texts;
  } search{windowClass, {}};
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM found) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(found);
        if (::lstrcmpiW(ClassOf(child).c_str(), search.windowClass) == 0) {
          search.texts.push_back(WindowTextOf(child));
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.texts;
}

// The step waits for a standard dialog with an OK button. From then on the checks are final: a
// wrong text or icon fails the test, but OK is still pressed, so that the click under test
// returns.
DialogSteps::Step ExpectMessage(std::wstring text, bool stopIcon) {
  return [text, stopIcon](HWND box) {
    if (ClassOf(box) != L"#32770" || ::GetDlgItem(box, IDOK) == nullptr) return false;
    EXPECT_EQ(WindowTextOf(box), L"kolvarin");
    bool icon = false;
    for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT)) {
      const auto style = ::GetWindowLongPtrW(child, GWL_STYLE);
      icon |= ClassOf(child) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
              ::IsWindowVisible(child) && ::SendMessageW(child, STM_GETICON, 0, 0) != 0;
    }
    EXPECT_EQ(icon, stopIcon) << "an icon in the box";
    std::vector<std::wstring> shown;
    // The control that holds the icon is a Static as well and has no text, so empty labels are
    // left out.
    for (const std::wstring& label : ChildTexts(box, L"Static")) {
      if (!label.empty()) shown.push_back(label);
    }
    EXPECT_EQ(shown, std::vector<std::wstring>{text});
    ::SendMessageW(::GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    return true;
  };
}

// OK is posted rather than sent, so the step returns to the timer before the dialog acts on it,
// and a message box that follows is met by the next step.
DialogSteps::Step TypeFileName(std::wstring path) {
  return [path](HWND dialog) {
    const HWND name = NameEdit(dialog);
    if (name == nullptr || !::IsWindowVisible(name)) return false;
    ::SetWindowTextW(name, path.c_str());
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDOK)));
    return true;
  };
}

DialogSteps::Step CancelDialog() {
  return [](HWND dialog) {
    if (ClassOf(dialog) != L"#32770") return false;
    ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(::GetDlgItem(dialog, IDCANCEL)));
    return true;
  };
}

// Runs for at least the time given, taking everything queued and then resting 5 ms each round.
// With 0 it returns without handling anything.
void HandleMessagesFor(DWORD ms) {
  const DWORD end = ::GetTickCount() + ms;
  while (static_cast<LONG>(::GetTickCount() - end) < 0) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) TApplication::Deliver(message);
    ::Sleep(5);
  }
}

}  // namespace kolvarin::test

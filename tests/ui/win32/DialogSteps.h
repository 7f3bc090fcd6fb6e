#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kolvarin::test {

// What a test does in the windows that open while one of its clicks runs: each step runs from a
// timer once a window other than the main form is active, and returns true when it is done (false
// to be tried again). A window no step expects within the time given is closed, and reported; so
// is a step still not done after two minutes, far longer than a busy machine needs, with the
// window then shown, so that a test that would wait for ever fails and says what it saw.
class DialogSteps {
 public:
  using Step = std::function<bool(HWND window)>;

  explicit DialogSteps(std::vector<Step> steps, DWORD timeoutMs = 10000);
  ~DialogSteps();
  DialogSteps(const DialogSteps&) = delete;
  DialogSteps& operator=(const DialogSteps&) = delete;

  bool AllDone() const { return next_ == steps_.size(); }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  void Run();

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  DWORD deadline_;
  DWORD givenUpAt_;
  bool givenUp_ = false;
  UINT_PTR timer_;
};

// The texts of a window's children of a class, in their order.
std::vector<std::wstring> ChildTexts(HWND window, const wchar_t* windowClass);
std::wstring ClassOf(HWND window);
std::wstring WindowTextOf(HWND window);

// A file dialog's filter list: its entries, the one chosen (from 0), and choosing one.
std::vector<std::wstring> FilterEntries(HWND dialog);
int ChosenFilter(HWND dialog);
void ChooseFilter(HWND dialog, int index);

// Steps: a message box whose text is checked, with no icon or the stop icon, and which is then
// confirmed; a file dialog into
// whose name box `path` is typed and which is then confirmed (or cancelled).
DialogSteps::Step ExpectMessage(std::wstring text, bool stopIcon = false);
DialogSteps::Step TypeFileName(std::wstring path);
DialogSteps::Step CancelDialog();
// Handles the messages of this thread for `ms` milliseconds.
void HandleMessagesFor(DWORD ms);

}  // namespace kolvarin::test

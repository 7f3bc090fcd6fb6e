/*
 * Owns the forms and runs the message loop. The constructor publishes the object through
 * Application(), Initialize readies the common controls and COM, and Run shows the main form and
 * passes each message to Deliver until the loop ends.
 */
#include "Application.h"

#include <commctrl.h>
#include <objbase.h>

#include "ExceptionMessage.h"
#include "WideText.h"

namespace kolvarin {

namespace {
TApplication* running = nullptr;
}

TApplication* Application() { return running; }

TApplication::TApplication() { running = this; }

// The last created first: the main form owns the others.
TApplication::~TApplication() {
  while (!forms_.empty()) forms_.pop_back();
  // Balances only a CoInitializeEx that succeeded, and comes after the forms are gone.
  if (comInitialized_) ::CoUninitialize();
  // Cleared last, so that forms being destroyed can still reach Application().
  running = nullptr;
}

void TApplication::Initialize() {
  const INITCOMMONCONTROLSEX controls = {sizeof(INITCOMMONCONTROLSEX),
                                         ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  ::InitCommonControlsEx(&controls);
  // The common file dialogs run shell code that wants a single-threaded apartment.
  comInitialized_ =
      SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

void TApplication::Deliver(MSG& message) {
  const HWND root = ::GetAncestor(message.hwnd, GA_ROOT);
  // IsDialogMessageW handles keys such as Tab and Enter and dispatches what it takes, so a message
  // it accepts must not be dispatched again.
  if (root != nullptr && ::IsDialogMessageW(root, &message)) return;
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

int TApplication::Run() {
  if (mainForm_ == nullptr) return 0;
  mainForm_->Show();
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) Deliver(message);
  return static_cast<int>(message.wParam);
}

HWND TApplication::Owner() const {
  // GetActiveWindow sees this thread's windows only, so it gives null while another program is in
  // front.
  const HWND active = ::GetActiveWindow();
  if (active != nullptr) return active;
  return mainForm_ != nullptr ? mainForm_->Handle() : nullptr;
}

void TApplication::ShowException(const std::exception& error) {
  ::MessageBoxW(Owner(), platform::Utf16(ExceptionMessage(error.what())).c_str(),
                platform::Utf16(Title).c_str(), MB_OK | MB_ICONSTOP);
}

}  // namespace kolvarin

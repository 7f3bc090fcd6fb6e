/*
 * Joins the main window to its controller. Clicks, drops and close requests go to the controller,
 * which works back through the port methods here to read the fields, run dialogs and show
 * progress. During a job, HandleEventsFor keeps messages flowing, and Wake cuts its wait short
 * through the news_ event. The progress window exists only between OpenProgressWindow and
 * CloseProgressWindow.
 */
#include "Unit1.h"

#include <shellapi.h>

#include <vector>

#include "Application.h"
#include "DroppedFiles.h"
#include "ProgressWindow.h"
#include "ShowMessage.h"
#include "Unit2.h"
#include "WideText.h"

namespace kolvarin {

TForm1* Form1 = nullptr;

TForm1::TForm1(HWND owner) : TForm(Form1Design(), owner) {
  Label1 = Component("Label1");
  Label2 = Component("Label2");
  Label3 = Component("Label3");
  Edit1 = Component("Edit1");
  Edit2 = Component("Edit2");
  Button1 = Component("Button1");
  Button2 = Component("Button2");
  Button3 = Component("Button3");
  Button4 = Component("Button4");
  ComboBox1 = Component("ComboBox1");
  NameBy(Label1, Edit1);
  NameBy(Label2, Edit2);
  NameBy(Label3, ComboBox1);
  Describe(Button1, form1::kChooseDataFileDescription);
  Describe(Button2, form1::kChooseDefinitionFileDescription);
  ::DragAcceptFiles(Handle(), TRUE);
}

// Defined here, where TProgressWindow is a complete type, as the unique_ptr needs to delete it.
TForm1::~TForm1() = default;

void TForm1::Click(HWND button) {
  if (button == Button1) Button1Click();
  if (button == Button2) Button2Click();
  if (button == Button3) Button3Click();
  if (button == Button4) Button4Click();
}

void TForm1::Button1Click() { controller_.ChooseDataFile(); }

void TForm1::Button2Click() { controller_.ChooseDefinitionFile(); }

void TForm1::Button3Click() { controller_.Convert(); }

void TForm1::Button4Click() { controller_.ShowAbout(); }

// Destroys the window only if the controller agrees; otherwise it stays open until a later
// request. Destroying it leads to WM_DESTROY and so to the end of the message loop.
void TForm1::CloseAsked() {
  if (controller_.CloseRequested()) ::DestroyWindow(Handle());
}

void TForm1::ShowPath(HWND edit, const std::string& path) {
  SetText(edit, path);  // the start of the path stays in view
  ShowAsTooltip(edit);
}

void TForm1::Drop(HDROP drop) {
  std::vector<DroppedFile> files;
  // This index asks for the number of files instead of a name.
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    // The failure value has all bits set, the directory bit included, so it must be ruled out
    // before that bit is tested.
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    files.push_back({platform::Utf8(path), attributes != INVALID_FILE_ATTRIBUTES &&
                                               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  }
  ::DragFinish(drop);
  // Called after the drop handle is released; the list holds its own copies of the paths.
  controller_.Drop(files);
}

bool TForm1::HandleMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  switch (message) {
    case WM_DROPFILES:
      Drop(reinterpret_cast<HDROP>(wParam));
      result = 0;
      return true;
    case WM_DESTROY:
      ::PostQuitMessage(0);
      result = 0;
      return true;
    case WM_QUERYENDSESSION:
      result = TRUE;  // nothing to ask: the old output stays until a whole new one replaces it
      return true;
    // wParam is FALSE when the session isn't ending after all, and then nothing is stopped.
    case WM_ENDSESSION:
      // The session ends once this returns: a running job is stopped as a close would stop it.
      if (wParam != FALSE) CloseAsked();
      result = 0;
      return true;
    default:
      return false;
  }
}

std::string TForm1::MethodText() const {
  // CB_ERR means that no method is selected, which gives an empty text.
  const LRESULT index = ::SendMessageW(ComboBox1, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? std::string() : ItemText(ComboBox1, static_cast<int>(index));
}

std::optional<std::string> TForm1::RunOpenDialog(std::string_view filter,
                                                 const std::string& folder) {
  return OpenDialog1.Choose(filter, folder);
}

void TForm1::SetSaveDialogFor(const ConversionMethod& method) { SaveDialog1.SetFor(method); }

// The namespace is needed: the bare name would find this method and call it without end.
void TForm1::ShowMessage(std::string_view text) { kolvarin::ShowMessage(text); }

void TForm1::ShowAboutBox() {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

void TForm1::SetBusy(bool busy) {
  // The controls disabled, not filtered: no click or key gets through, and the controller refuses
  // what comes by other ways. The frame stays enabled, so that the window can be closed.
  for (const std::string_view name : form1::kBusyControls) {
    ::EnableWindow(Component(name), busy ? FALSE : TRUE);
  }
  ShowWaitCursor(busy);
}

void TForm1::OpenProgressWindow() {
  progress_ = std::make_unique<TProgressWindow>(Handle());
  progress_->Show();
}

// Like StopAskedInProgressWindow, valid only while the progress window is open.
void TForm1::ShowProgress(const ProgressDisplay& display) { progress_->Display(display); }

bool TForm1::StopAskedInProgressWindow() const { return progress_->StopAsked(); }

// Deleting the object destroys its window too; with none open this does nothing.
void TForm1::CloseProgressWindow() { progress_.reset(); }

// Handles messages until the time is up, news arrives or the program is quitting. Waiting messages
// are handled before the time is checked, so even a time of 0 clears the queue once. The handlers
// run inside this call and can reach the controller again.
void TForm1::HandleEventsFor(std::chrono::milliseconds time) {
  const ULONGLONG until = ::GetTickCount64() + static_cast<ULONGLONG>(time.count());
  bool woken = false;
  for (;;) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      // Quitting must also end the outer loop, but taking the message has removed it, so it is
      // posted anew.
      if (message.message == WM_QUIT) {
        ::PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop to see
        return;
      }
      TApplication::Deliver(message);
    }
    const ULONGLONG now = ::GetTickCount64();
    // Past this check now is less than until, so the remaining time can't wrap. With 50 ms from
    // tick 1000, a message at 1020 is handled and the next wait is for 30.
    if (now >= until || woken) return;
    const HANDLE news = news_.get();
    // The news too: the messages that came with it are handled, then this returns.
    woken = ::MsgWaitForMultipleObjectsEx(1, &news, static_cast<DWORD>(until - now), QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0;
  }
}

void TForm1::HideWindow() { ::ShowWindow(Handle(), SW_HIDE); }

// Posted, not sent, so the caller returns before the close is handled through CloseAsked.
void TForm1::CloseWindow() { ::PostMessageW(Handle(), WM_CLOSE, 0, 0); }

}  // namespace kolvarin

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

namespace {

// The folder part of a path, for the dialog to start in.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// What the window itself gets from the keyboard, the mouse and drops, as opposed to its frame.
bool IsInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST && message != WM_SYSKEYDOWN &&
          message != WM_SYSKEYUP && message != WM_SYSCHAR) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) || message == WM_DROPFILES;
}

}  // namespace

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
  ::DragAcceptFiles(Handle(), TRUE);

  OpenDialog1.Filter = form1::kOpenDialogFilter;
  SaveDialog1.Filter = form1::kSaveDialogFilter;
  SaveDialog1.DefaultExt = form1::kSaveDialogDefaultExt;
}

TForm1::~TForm1() = default;

void TForm1::Click(HWND button) {
  if (button == Button1) Button1Click();
  if (button == Button2) Button2Click();
  if (button == Button3) Button3Click();
  if (button == Button4) Button4Click();
}

void TForm1::ShowPath(HWND edit, const std::string& path) {
  SetText(edit, path);  // the start of the path stays in view
  ShowAsTooltip(edit);
}

void TForm1::ChooseInto(HWND edit, std::string_view filter) {
  OpenDialog1.FileName.clear();
  OpenDialog1.Filter = filter;
  OpenDialog1.InitialDir = FolderOf(TextOf(edit));
  if (OpenDialog1.Execute()) ShowPath(edit, OpenDialog1.FileName);
}

void TForm1::Button1Click() { ChooseInto(Edit1, form1::kDataFileFilter); }

void TForm1::Button2Click() { ChooseInto(Edit2, form1::kDefinitionFileFilter); }

void TForm1::Button3Click() {
  RunConversionCommand(*this);
  if (session_.TakeDeferredClose()) ::PostMessageW(Handle(), WM_CLOSE, 0, 0);  // after the click
}

void TForm1::Button4Click() {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

void TForm1::CloseAsked() {
  if (!session_.DeferClose()) ::DestroyWindow(Handle());
}

void TForm1::Drop(HDROP drop) {
  std::vector<DroppedFile> files;
  const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    files.push_back({platform::Utf8(path), attributes != INVALID_FILE_ATTRIBUTES &&
                                               (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
  }
  ::DragFinish(drop);
  const auto targets = SortDroppedFiles(files);
  if (!targets) return;
  if (!targets->dataFile.empty()) ShowPath(Edit1, targets->dataFile);
  if (!targets->definitionFile.empty()) ShowPath(Edit2, targets->definitionFile);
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
    default:
      return false;
  }
}

std::string TForm1::ComboBox1Text() const {
  const LRESULT index = ::SendMessageW(ComboBox1, CB_GETCURSEL, 0, 0);
  return index == CB_ERR ? std::string() : ItemText(ComboBox1, static_cast<int>(index));
}

std::string TForm1::Edit1Text() const { return TextOf(Edit1); }

std::string TForm1::Edit2Text() const { return TextOf(Edit2); }

void TForm1::SetSaveDialog1Filter(std::string_view filter) { SaveDialog1.Filter = filter; }

bool TForm1::ExecuteSaveDialog1() { return SaveDialog1.Execute(); }

std::string TForm1::SaveDialog1FileName() const { return SaveDialog1.FileName; }

void TForm1::ShowMessage(std::string_view text) {
  if (session_.Leaving()) return;  // the user is leaving and wants no question
  kolvarin::ShowMessage(text);
}

void TForm1::SetBusy(bool busy) {
  ShowWaitCursor(busy);
  if (busy) {
    session_.Start();
  } else {
    progress_.reset();
    session_.Finish();
  }
}

bool TForm1::ReportProgress(std::uint64_t bytesRead, std::int64_t totalBytes) {
  return session_.Report(*this, bytesRead, totalBytes);
}

void TForm1::OpenProgressWindow() {
  progress_ = std::make_unique<TProgressWindow>(Handle());
  progress_->Show();
}

void TForm1::ShowProgress(std::uint64_t done, std::int64_t total) {
  progress_->SetProgress(done, total);
}

bool TForm1::StopAskedInProgressWindow() const { return progress_->StopAsked(); }

void TForm1::HandleWaitingEvents() {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      ::PostQuitMessage(static_cast<int>(message.wParam));  // for the main loop to see
      return;
    }
    if (IsInput(message.message) &&
        (message.hwnd == Handle() || ::IsChild(Handle(), message.hwnd))) {
      if (message.message == WM_DROPFILES) ::DragFinish(reinterpret_cast<HDROP>(message.wParam));
      continue;
    }
    TApplication::Deliver(message);
  }
}

}  // namespace kolvarin

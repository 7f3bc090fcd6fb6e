/*
 * Builds a form from its design and runs it as a modal dialog. ShowModal pumps messages itself,
 * and delivering one can lead to Click or CloseAsked. Those set modalResult_, and any nonzero
 * value ends the loop.
 */
#include "Unit2.h"

#include "AboutPicture.xpm"
#include "Application.h"

namespace kolvarin {

TAboutBox* AboutBox = nullptr;

namespace {

const XpmPicture& AboutPicture() {
  // Read once, on first use; a failed read leaves an empty picture.
  static const XpmPicture picture = ReadXpm(about_picture_xpm).value_or(XpmPicture{});
  return picture;
}

}  // namespace

TAboutBox::TAboutBox(HWND owner) : TForm(AboutBoxDesign(), owner) {
  Panel1 = Component("Panel1");
  ProgramIcon = Component("ProgramIcon");
  ProductName = Component("ProductName");
  Version = Component("Version");
  Copyright = Component("Copyright");
  Label1 = Component("Label1");
  OKButton = Component("OKButton");
  SetPicture(ProgramIcon, AboutPicture());
}

void TAboutBox::Click(HWND button) {
  if (button == OKButton) modalResult_ = mrOk;
}

int TAboutBox::ShowModal() {
  const HWND owner = ::GetWindow(Handle(), GW_OWNER);
  if (owner != nullptr) ::EnableWindow(owner, FALSE);
  // A result left from an earlier showing would end the loop at once.
  modalResult_ = 0;
  CentreOnScreen();
  Show();
  while (modalResult_ == 0) {
    MSG message;
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on error; both count as cancelled.
    if (got <= 0) {
      ::PostQuitMessage(got == 0 ? static_cast<int>(message.wParam) : 0);  // for the outer loop
      modalResult_ = mrCancel;
      break;
    }
    TApplication::Deliver(message);
  }
  // The owner takes the focus back before the box goes, so no other program comes forward.
  if (owner != nullptr) ::EnableWindow(owner, TRUE);
  ::ShowWindow(Handle(), SW_HIDE);
  if (owner != nullptr) ::SetActiveWindow(owner);
  return modalResult_;
}

}  // namespace kolvarin

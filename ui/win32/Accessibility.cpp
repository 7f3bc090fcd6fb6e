#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include "Form.h"
#include "FormParts.h"
#include "WideText.h"

// What a screen reader and the mouse pointer are told of the controls beyond their texts.
namespace kolvarin {

using platform::Utf16;

void TForm::NameBy(HWND label, HWND control) {
  const HWND before = ::GetWindow(control, GW_HWNDPREV);
  ::SetWindowPos(label, before != nullptr ? before : HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TForm::Describe(HWND control, std::string_view description) {
  IAccPropServices* services = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IAccPropServices, reinterpret_cast<void**>(&services)))) {
    return;  // no accessibility services: nothing to tell them
  }
  // The annotation stays with the window until it is destroyed.
  services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                           PROPID_ACC_DESCRIPTION, platform::Utf16(description).c_str());
  services->Release();
}

void TForm::ShowAsTooltip(HWND edit) {
  if (tooltips_ == nullptr) {
    tooltips_ =
        ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                          WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, Instance(), nullptr);
  }
  std::wstring text = Utf16(TextOf(edit));
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = reinterpret_cast<UINT_PTR>(edit);
  tool.lpszText = text.data();
  ::SendMessageW(tooltips_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  if (!text.empty()) ::SendMessageW(tooltips_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

}  // namespace kolvarin

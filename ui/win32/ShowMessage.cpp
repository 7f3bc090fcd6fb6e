/*
 * Shows a modal message box; the application object must already exist, as it supplies owner and
 * title.
 */
#include "ShowMessage.h"

#include <windows.h>

#include "Application.h"
#include "WideText.h"

namespace kolvarin {

void ShowMessage(std::string_view text) {
  TApplication* application = Application();
  ::MessageBoxW(application->Owner(), platform::Utf16(text).c_str(),
                platform::Utf16(application->Title).c_str(), MB_OK);
}

}  // namespace kolvarin

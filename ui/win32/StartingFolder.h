#pragma once

#include <string>

namespace kolvarin {

// The folder a dialog is given to start in: nullptr, for the system's own choice, when it is empty
// or longer than the dialogs take.
const wchar_t* StartingFolder(const std::wstring& folder);

}  // namespace kolvarin

#include "FileDialog.h"

#include <windows.h>

#include <commdlg.h>

#include "Application.h"
#include "FilterText.h"
#include "StartingFolder.h"
#include "WideText.h"

namespace kolvarin {

using platform::Utf16;

namespace {

// The common dialog wants each entry's text and its patterns, each ended by a NUL, and a NUL after
// the last entry.
std::wstring FilterList(const std::string& filter) {
  std::wstring list;
  for (const FilterEntry& entry : ParseFilter(filter)) {
    list += Utf16(entry.text);
    list.push_back(L'\0');
    for (const std::string& pattern : entry.patterns) {
      if (&pattern != &entry.patterns.front()) list.push_back(L';');
      list += Utf16(pattern);
    }
    list.push_back(L'\0');
  }
  list.push_back(L'\0');
  return list;
}

}  // namespace

// The dialogs take a starting folder of fewer than MAX_PATH characters only; a longer one could
// crash them, so the system chooses where they start.
const wchar_t* StartingFolder(const std::wstring& folder) {
  return folder.empty() || folder.size() >= MAX_PATH ? nullptr : folder.c_str();
}

// The system's common dialog, which shows the filter texts as they stand, asks nothing before
// returning, and accepts a name that names no file.
bool TFileDialog::Execute() {
  const std::wstring filter = FilterList(Filter);
  const std::wstring initialDir = Utf16(InitialDir);
  const std::wstring defaultExt = Utf16(DefaultExt);
  // Room for the longest path Windows has, so that no choice is too long to be delivered.
  constexpr std::size_t kLongestPath = 32768;
  std::wstring file = Utf16(FileName);
  file.resize(kLongestPath, L'\0');

  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = Application() != nullptr ? Application()->Owner() : nullptr;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(FilterIndex);
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = StartingFolder(initialDir);
  dialog.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
  // Read-only box hidden and a sizable dialog, nothing else: no question before an existing file
  // is overwritten, no demand that the file exists. Our paths are whole, so the working folder
  // stays where it was.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  const BOOL confirmed = Saves() ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
  if (!confirmed) return false;
  file.resize(file.find(L'\0'));
  FileName = platform::Utf8(file);
  FilterIndex = static_cast<int>(dialog.nFilterIndex);
  return true;
}

}  // namespace kolvarin

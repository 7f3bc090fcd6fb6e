/*
 * Moves control text between UTF-8 strings and the wide-character Windows calls.
 */
#include "Controls.h"

#include "WideText.h"

namespace kolvarin {

using platform::Utf16;
using platform::Utf8;

std::string TextOf(HWND window) {
  // One place more than the reported length, for the NUL the call writes; the resize to the
  // returned count drops it again, so "abc" goes from 4 to 3.
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

void SetText(HWND window, std::string_view text) { ::SetWindowTextW(window, Utf16(text).c_str()); }

// The index must name an existing item; MethodText rules out CB_ERR first.
std::string ItemText(HWND combo, int index) {
  const auto item = static_cast<WPARAM>(index);
  std::wstring text(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, item, 0)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      ::SendMessageW(combo, CB_GETLBTEXT, item, reinterpret_cast<LPARAM>(text.data()))));
  return Utf8(text);
}

}  // namespace kolvarin

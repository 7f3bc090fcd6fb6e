// What the Windows program's windows say, as the system tells any other program: for each line
// read from standard input, every visible top-level window of a process whose file name ends in
// one of the arguments (kolvarin.exe when none is given), with the texts of its labels, what its
// drop-down lists show and its buttons with their centres on the screen, in UTF-8:
//   window<TAB>title
//   label<TAB>text
//   list<TAB>text<TAB>1 when dropped down, else 0
//   button<TAB>text<TAB>x<TAB>y
// and then a line "end". It runs beside the program under wine, for the end-to-end tests.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::wstring> endings;  // the file names of the processes whose windows are told

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
  return bytes;
}

std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  ::GetWindowTextW(window, text, 1024);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

bool OfTheProgram(HWND window) {
  DWORD id = 0;
  ::GetWindowThreadProcessId(window, &id);
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
  if (process == nullptr) return false;
  wchar_t image[MAX_PATH] = {};
  DWORD size = MAX_PATH;
  const bool named = ::QueryFullProcessImageNameW(process, 0, image, &size) != 0;
  ::CloseHandle(process);
  const std::wstring path(image, size);
  for (const std::wstring& name : endings) {
    if (named && path.size() >= name.size() &&
        ::lstrcmpiW(path.c_str() + path.size() - name.size(), name.c_str()) == 0) {
      return true;
    }
  }
  return false;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  if (!::IsWindowVisible(child)) return TRUE;
  const std::wstring kind = ClassOf(child);
  const std::string text = Utf8(TextOf(child));
  if (::lstrcmpiW(kind.c_str(), L"Static") == 0 && !text.empty()) {
    std::printf("label\t%s\n", text.c_str());
  } else if (::lstrcmpiW(kind.c_str(), L"ComboBox") == 0) {
    // A drop-down list's text is its chosen item; asked of the list itself, since the system
    // keeps no text of another process's control.
    wchar_t chosen[256] = {};
    DWORD_PTR copied = 0;
    ::SendMessageTimeoutW(child, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(chosen),
                          SMTO_ABORTIFHUNG, 2000, &copied);
    DWORD_PTR dropped = 0;
    ::SendMessageTimeoutW(child, CB_GETDROPPEDSTATE, 0, 0, SMTO_ABORTIFHUNG, 2000, &dropped);
    std::printf("list\t%s\t%d\n", Utf8(chosen).c_str(), dropped != 0 ? 1 : 0);
  } else if (::lstrcmpiW(kind.c_str(), L"Button") == 0) {
    RECT box{};
    ::GetWindowRect(child, &box);
    std::printf("button\t%s\t%ld\t%ld\n", text.c_str(), (box.left + box.right) / 2,
                (box.top + box.bottom) / 2);
  }
  return TRUE;
}

BOOL CALLBACK PrintWindow(HWND window, LPARAM) {
  if (!::IsWindowVisible(window) || !OfTheProgram(window)) return TRUE;
  std::printf("window\t%s\n", Utf8(TextOf(window)).c_str());
  ::EnumChildWindows(window, PrintChild, 0);
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string ending = argv[i];
    endings.emplace_back(ending.begin(), ending.end());  // ASCII names
  }
  if (endings.empty()) endings.emplace_back(L"\\kolvarin.exe");
  char line[64];
  while (std::fgets(line, sizeof line, stdin) != nullptr) {
    ::EnumWindows(PrintWindow, 0);
    std::printf("end\n");
    std::fflush(stdout);
  }
  return 0;
}

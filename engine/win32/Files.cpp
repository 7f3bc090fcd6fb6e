#include <windows.h>

#include <string>

#include "HostCalls.h"
#include "InjectedFaults.h"
#include "Paths.h"
#include "PlatformFiles.h"
#include "WideText.h"

namespace kolvarin::platform {

using faults::Faulted;

namespace {

// Beyond this the calls need the \\?\ form (a folder's name must leave room for a file's 8.3 one).
constexpr std::size_t kLongestPlainPath = MAX_PATH - 12;

// A long path in the \\?\ form, which the system takes as it stands: made whole first, since that
// form knows no "." or ".." and no forward slashes.
std::wstring Extended(const std::wstring& path) {
  if (path.size() < kLongestPlainPath || path.starts_with(L"\\\\?\\")) return path;
  std::wstring whole(path.size() + MAX_PATH, L'\0');
  DWORD length =
      ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
  if (length >= whole.size()) {
    whole.resize(length + 1);
    length =
        ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(whole.size()), whole.data(), nullptr);
  }
  if (length == 0 || length >= whole.size()) return path;
  whole.resize(length);
  if (whole.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + whole.substr(2);  // \\server\share
  return L"\\\\?\\" + whole;
}

}  // namespace

bool Wide(const std::string& path, std::wstring& wide) {
  if (path.empty() || path.find('\0') != std::string::npos || !ToUtf16Strictly(path, wide)) {
    return false;
  }
  wide = Extended(wide);
  return true;
}

HANDLE OpenPath(const std::string& path, DWORD access, DWORD disposition, DWORD flags) {
  std::wstring wide;
  if (!Wide(path, wide)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

// A directory cannot be opened without backup semantics, so both opens fail for one.
FileHandle OpenForReading(const std::string& path) {
  faults::PauseBeforeOpening(NameOf(path));
  return Wrap(OpenPath(path, GENERIC_READ, OPEN_EXISTING));
}

// A pipe's server that is not listening yet refuses at once; nothing waits here.
FileHandle OpenForWriting(const std::string& path, const std::atomic<bool>*) {
  faults::PauseBeforeOpening(NameOf(path));
  // Emptied rather than created anew, so that the file keeps its attributes.
  const HANDLE handle = OpenPath(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK &&
      !::SetEndOfFile(handle)) {
    ::CloseHandle(handle);
    return kNoFile;
  }
  return Wrap(handle);
}

bool CloseFile(FileHandle file) {
  if (file == kNoFile) return true;
  // The handle is gone whatever the close says, so it is never closed twice.
  const bool closed = ::CloseHandle(Handle(file)) != 0;
  return closed && !Faulted(faults::Call::kClose);
}

std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t size) {
  DWORD count = 0;
  if (::ReadFile(Handle(file), buffer, static_cast<DWORD>(size), &count, nullptr)) return count;
  // The writing end of a pipe has gone: that is the end of the data, not an error.
  const DWORD error = ::GetLastError();
  return error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED ? 0 : -1;
}

std::ptrdiff_t WriteSome(FileHandle file, const char* data, std::size_t size) {
  DWORD count = 0;
  if (!::WriteFile(Handle(file), data, static_cast<DWORD>(size), &count, nullptr)) return -1;
  return count;
}

bool MayWait(FileHandle file) {
  const DWORD type = ::GetFileType(Handle(file));
  return type == FILE_TYPE_PIPE || type == FILE_TYPE_CHAR;
}

// A synchronous read on a pipe can only be cut short from outside; asking the pipe how much it
// holds, now and then, needs no second thread and no overlapped handle.
bool WaitReadable(FileHandle file, const std::atomic<bool>& stop) {
  if (::GetFileType(Handle(file)) != FILE_TYPE_PIPE) return !stop;
  const faults::Waiting waiting(&stop);
  while (!stop) {
    DWORD available = 0;
    // A failure means the writer has gone, or worse: the read itself tells which.
    if (!::PeekNamedPipe(Handle(file), nullptr, 0, nullptr, &available, nullptr) || available > 0) {
      return true;
    }
    ::Sleep(kStopCheckMilliseconds);
  }
  return false;
}

// A synchronous pipe cannot tell whether a write would wait; a stop is seen between writes.
bool WaitWritable(FileHandle, const std::atomic<bool>& stop) { return !stop; }

std::int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (file == kNoFile || ::GetFileType(Handle(file)) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(Handle(file), &size)) {
    return -1;
  }
  return size.QuadPart;
}

bool SyncFile(FileHandle file) {
  faults::PauseBefore(faults::Call::kSlowSync);
  return !Faulted(faults::Call::kSync) && ::FlushFileBuffers(Handle(file)) != 0;
}

// Windows writes a file's cached bytes out on its own and has no call to hurry a part of them.
void StartWriteBack(FileHandle, std::uint64_t, std::uint64_t) {}

bool IsSameFile(FileHandle file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION mine{};
  BY_HANDLE_FILE_INFORMATION other{};
  if (file == kNoFile || !::GetFileInformationByHandle(Handle(file), &mine)) return false;
  const HANDLE handle = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool known = ::GetFileInformationByHandle(handle, &other) != 0;
  ::CloseHandle(handle);
  return known && mine.dwVolumeSerialNumber == other.dwVolumeSerialNumber &&
         mine.nFileIndexHigh == other.nFileIndexHigh && mine.nFileIndexLow == other.nFileIndexLow;
}

}  // namespace kolvarin::platform

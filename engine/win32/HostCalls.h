#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

#include "InjectedFaults.h"
#include "PlatformFiles.h"

// What the Windows host's files share.
namespace kolvarin::platform {

inline HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
inline FileHandle Wrap(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// Paths arrive as UTF-8 and go to the system as UTF-16, so any name works. An embedded NUL or a
// byte run that is not UTF-8 makes the path unusable rather than a different one.
bool Wide(const std::string& path, std::wstring& wide);

// Never exclusive: others may read, write, rename and delete while the file is open. Renaming and
// deleting our own temporary file while it is open need the last of these.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenPath(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0);

// Marks an open file to be removed when its last handle closes, or no longer; the system does it
// also for a program that is killed.
bool RemoveOnClose(HANDLE handle, bool remove);

// Removes the file, waiting for a program that holds it for a moment.
void RemoveFile(const std::string& path);

// The attributes a replacement carries: those of the file it replaces, or a new file's.
DWORD AttributesFor(const std::string& model, bool& known);

// Antivirus programs, indexers and sync clients open a file for a moment right after it was
// written; what they cause passes if it is tried again a little later.
inline bool Transient(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}
constexpr ULONGLONG kRetryFor = 2000;  // milliseconds
// What another program's handle causes, without the access denied that a read-only file gives.
inline bool Held(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// Tries again, a little later each time, while `passes` says the error will pass, for about two
// seconds; true once `attempt` succeeded. The last error stays the attempt's.
template <typename Attempt, typename Passes>
bool Retrying(Attempt attempt, Passes passes) {
  const auto now = [] {
    return faults::BackOffsPassAtOnce() ? faults::BackOffsPassed() : ::GetTickCount64();
  };
  const ULONGLONG until = now() + kRetryFor;
  for (DWORD pause = 20;; pause = std::min<DWORD>(pause * 2, 250)) {
    if (attempt()) return true;
    const DWORD error = ::GetLastError();
    if (!passes(error) || now() >= until) {
      ::SetLastError(error);
      return false;
    }
    if (!faults::PassBackOff(pause)) ::Sleep(pause);
  }
}

}  // namespace kolvarin::platform

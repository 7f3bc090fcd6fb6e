#include "PlatformFiles.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "InjectedFaults.h"
#include "WideText.h"

namespace kolvarin::platform {

namespace {

using faults::Faulted;

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle Wrap(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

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

// Paths arrive as UTF-8 and go to the system as UTF-16, so any name works. An embedded NUL or a
// byte run that is not UTF-8 makes the path unusable rather than a different one.
bool Wide(const std::string& path, std::wstring& wide) {
  if (path.empty() || path.find('\0') != std::string::npos || !ToUtf16Strictly(path, wide)) {
    return false;
  }
  wide = Extended(wide);
  return true;
}

// Never exclusive: others may read, write, rename and delete while the file is open. Renaming and
// deleting our own temporary file while it is open need the last of these.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenPath(const std::string& path, DWORD access, DWORD disposition, DWORD flags = 0) {
  std::wstring wide;
  if (!Wide(path, wide)) return INVALID_HANDLE_VALUE;
  return ::CreateFileW(wide.c_str(), access, kShareAll, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr);
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::size_t NameStart(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != ':') --start;
  return start;
}

}  // namespace

// A directory cannot be opened without backup semantics, so both opens fail for one.
FileHandle OpenForReading(const std::string& path) {
  return Wrap(OpenPath(path, GENERIC_READ, OPEN_EXISTING));
}

// A pipe's server that is not listening yet refuses at once; nothing waits here.
FileHandle OpenForWriting(const std::string& path, const std::atomic<bool>*) {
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

namespace {

// Marks an open file to be removed when its last handle closes, or no longer; the system does it
// also for a program that is killed.
bool RemoveOnClose(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// The attributes a replacement carries: those of the file it replaces, or a new file's.
DWORD AttributesFor(const std::string& model, bool& known) {
  known = true;
  if (model.empty()) return FILE_ATTRIBUTE_NORMAL;
  std::wstring wide;
  const DWORD attributes =
      Wide(model, wide) ? ::GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
  known = attributes != INVALID_FILE_ATTRIBUTES;
  constexpr DWORD kCarried = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD carried = known ? attributes & kCarried : 0;
  return carried != 0 ? carried : FILE_ATTRIBUTE_NORMAL;
}

}  // namespace

// Windows has no unnamed files; the hidden file that removes itself serves instead.
NewFile CreateUnnamedBeside(const std::string&) { return {kNoFile, Creation::kUnsupported}; }

NewFile CreatePrivately(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, wide)) return {};
  // Others may not open it while it is marked for removal, so it is as private as the folder's
  // files can be; it takes the old file's attributes and security only on replacing it.
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE, kShareAll, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    switch (::GetLastError()) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS:
        return {kNoFile, Creation::kNameTaken};
      case ERROR_ACCESS_DENIED:
      case ERROR_WRITE_PROTECT:
        return {kNoFile, Creation::kFolderRefuses};
      default:
        return {kNoFile, Creation::kFailed};
    }
  }
  if (!RemoveOnClose(handle, true)) {
    ::CloseHandle(handle);
    ::DeleteFileW(wide.c_str());
    return {kNoFile, Creation::kFailed};
  }
  return {Wrap(handle), Creation::kCreated};
}

Creation NameFile(FileHandle, const std::string&) { return Creation::kFailed; }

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
  return !Faulted(faults::Call::kFlush) && ::FlushFileBuffers(Handle(file)) != 0;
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

PathFacts Inspect(const std::string& path) {
  const HANDLE handle = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return {missing ? PathKind::kMissing : PathKind::kUnreachable, 0};
  }
  PathFacts facts{PathKind::kOther, 1};
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) == FILE_TYPE_DISK &&
      ::GetFileInformationByHandle(handle, &information)) {
    facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                     ? PathKind::kDirectory
                     : PathKind::kRegular;
    facts.links = information.nNumberOfLinks;
  }
  ::CloseHandle(handle);
  return facts;
}

std::string FollowLinks(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, wide)) return path;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return path;
  }
  const HANDLE handle = OpenPath(path, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) return path;
  std::wstring target(MAX_PATH, L'\0');
  DWORD length =
      ::GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  if (length >= target.size()) {
    target.resize(length + 1);
    length =
        ::GetFinalPathNameByHandleW(handle, target.data(), static_cast<DWORD>(target.size()), 0);
  }
  ::CloseHandle(handle);
  if (length == 0 || length >= target.size()) return path;
  target.resize(length);
  return Utf8(target);
}

namespace {

// Antivirus programs, indexers and sync clients open a file for a moment right after it was
// written; what they cause passes if it is tried again a little later.
bool Transient(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION || error == ERROR_UNABLE_TO_REMOVE_REPLACED;
}
constexpr ULONGLONG kRetryFor = 2000;  // milliseconds
// What another program's handle causes, without the access denied that a read-only file gives.
bool Held(DWORD error) { return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION; }

// Tries again, a little later each time, while `passes` says the error will pass, for about two
// seconds; true once `attempt` succeeded. The last error stays the attempt's.
template <typename Attempt, typename Passes>
bool Retrying(Attempt attempt, Passes passes) {
  const ULONGLONG until = ::GetTickCount64() + kRetryFor;
  for (DWORD pause = 20;; pause = std::min<DWORD>(pause * 2, 250)) {
    if (attempt()) return true;
    const DWORD error = ::GetLastError();
    if (!passes(error) || ::GetTickCount64() >= until) {
      ::SetLastError(error);
      return false;
    }
    ::Sleep(pause);
  }
}

}  // namespace

bool CanWriteExisting(const std::string& path) {
  // A program that holds the file for a moment (a scanner) is waited for, as the replace waits.
  const auto opens = [&path](DWORD access) {
    return Retrying(
        [&] {
          const HANDLE handle = OpenPath(path, access, OPEN_EXISTING);
          if (handle == INVALID_HANDLE_VALUE) return false;
          ::CloseHandle(handle);
          return true;
        },
        Held);
  };
  if (!opens(GENERIC_WRITE)) return false;
  // One that holds it without delete sharing for good (a spreadsheet showing it) would make the
  // replacement fail at the very end; it is refused before anything is converted instead.
  return opens(DELETE) || ::GetLastError() != ERROR_SHARING_VIOLATION;
}

bool GivePermissions(FileHandle, const std::string& model) {
  bool known = false;
  AttributesFor(model, known);
  return known;
}

// Windows has no such folders; what refuses a replace there is waited for or reported by it.
bool FolderLetsReplace(const std::string&) { return true; }

// A new file in a folder takes the folder's inherited ACL by itself.
Creation GiveNewFileRights(FileHandle, const std::string&) { return Creation::kCreated; }

bool PrepareToReplace(FileHandle file, const std::string& model) {
  bool known = false;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = AttributesFor(model, known);
  return known && ::SetFileInformationByHandle(Handle(file), FileBasicInfo, &basic, sizeof basic) &&
         RemoveOnClose(Handle(file), false);
}

namespace {

bool Replace(const std::wstring& to, const std::wstring& from, const std::wstring& backup) {
  if (Faulted(faults::Call::kReplace)) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) ::MoveFileW(to.c_str(), backup.c_str());
    ::SetLastError(error);
    return false;
  }
  // The old file keeps its security descriptor and creation time, and goes under the backup name
  // first, so that every failure leaves both files under names we know.
  return ::ReplaceFileW(to.c_str(), from.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                        nullptr, nullptr) != 0;
}

// Retried as the replace is: a scanner may hold the backup it has just seen appear.
bool DeleteBackup(const std::wstring& backup) {
  return Retrying(
      [&] {
        return (!Faulted(faults::Call::kDeleteBackup) && ::DeleteFileW(backup.c_str())) ||
               ::GetLastError() == ERROR_FILE_NOT_FOUND;
      },
      Transient);
}

}  // namespace

bool RenameOver(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  if (!Wide(from, wideFrom) || !Wide(to, wideTo)) return false;
  if (::GetFileAttributesW(wideTo.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = ::GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
    // No old file to keep: a plain rename, which fails should one appear meanwhile, and waits
    // for a program that holds the new file for a moment.
    return Retrying(
        [&] {
          return !Faulted(faults::Call::kMove) &&
                 ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        },
        Transient);
  }
  // Beside the temporary file and named after it: hidden by its dot, and ours.
  const std::wstring backup = wideFrom + L"-old";
  const ULONGLONG until = ::GetTickCount64() + kRetryFor;
  for (DWORD pause = 20;; pause = std::min<DWORD>(pause * 2, 250)) {
    if (Replace(wideTo, wideFrom, backup)) {
      // The new output is in place whatever happens to the backup: one that stays is a whole
      // copy of the old output, hidden beside it, which the user may delete.
      DeleteBackup(backup);
      return true;
    }
    const DWORD error = ::GetLastError();
    if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The old file went under the backup name, the new one could not follow: back it goes.
      // Should that fail too, the old output stays whole under the backup name.
      if (!Faulted(faults::Call::kMoveBack)) {
        ::MoveFileExW(backup.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH);
      }
      return false;
    }
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT and the rest: both files kept their names.
    if (!Transient(error) || ::GetTickCount64() >= until) return false;
    ::Sleep(pause);
  }
}

void RemoveFile(const std::string& path) {
  std::wstring wide;
  if (!Wide(path, wide)) return;
  Retrying(
      [&] {
        // A temporary file that took the old output's read-only attribute cannot be deleted
        // with it.
        const DWORD attributes = ::GetFileAttributesW(wide.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError() == ERROR_FILE_NOT_FOUND;
        if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
          ::SetFileAttributesW(wide.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
        }
        return (!Faulted(faults::Call::kRemove) && ::DeleteFileW(wide.c_str()) != 0) ||
               ::GetLastError() == ERROR_FILE_NOT_FOUND;
      },
      Transient);
}

// NTFS logs a rename in its journal; there is no folder to sync.
bool SyncFolderOf(const std::string&) { return true; }

std::string NameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderPart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {};
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

std::string SiblingPath(const std::string& path, const std::string& name) {
  return path.substr(0, NameStart(path)) + name;
}

}  // namespace kolvarin::platform

#include <windows.h>

#include <cstdint>
#include <string>

#include "HostCalls.h"
#include "InjectedFaults.h"
#include "Paths.h"
#include "PlatformFiles.h"
#include "WideText.h"

namespace kolvarin::platform {

using faults::Faulted;

// FileDispositionInfoEx, which Windows 10 1607 has; the compiler's headers name it only for later
// versions.
constexpr auto kDispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);

bool RemoveOnClose(HANDLE handle, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition,
                                      sizeof disposition) != 0;
}

// Windows has no unnamed files; the hidden file that removes itself serves instead.
NewFile CreateUnnamedIn(const Place&) { return {kNoFile, Creation::kUnsupported}; }

NewFile CreatePrivately(const Place& place, const std::string& name) {
  std::wstring wide;
  if (!Wide(SiblingPath(place.path, name), wide)) return {};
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

Creation NameFile(FileHandle, const Place&, const std::string&) { return Creation::kFailed; }

namespace {

// The end of the path's links, as the system names it; the path itself where it is no link.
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

// The file a handle is open on: its volume and its file ID.
bool IdentityOf(HANDLE handle, FileIdentity& identity, BY_HANDLE_FILE_INFORMATION& information) {
  if (!::GetFileInformationByHandle(handle, &information)) return false;
  identity = {information.dwVolumeSerialNumber,
              std::uint64_t{information.nFileIndexHigh} << 32 | information.nFileIndexLow};
  return true;
}

}  // namespace

Reached Reach(const std::string& path) {
  Reached reached;
  const std::string target = FollowLinks(path);
  reached.place.path = target;
  reached.place.name = NameOf(target);
  const HANDLE handle = OpenPath(target, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    const bool missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    reached.facts.kind = missing ? PathKind::kMissing : PathKind::kUnreachable;
    return reached;
  }
  reached.facts = {PathKind::kOther, 1, {}};
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileType(handle) == FILE_TYPE_DISK &&
      IdentityOf(handle, reached.facts.identity, information)) {
    reached.facts.kind = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                             ? PathKind::kDirectory
                             : PathKind::kRegular;
    reached.facts.links = information.nNumberOfLinks;
  }
  ::CloseHandle(handle);
  return reached;
}

bool CanWriteExisting(const Place& place) {
  const std::string& path = place.path;
  faults::PauseBeforeOpening(NameOf(path));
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

// Windows has no such folders; what refuses a replace there is waited for or reported by it.
bool FolderLetsReplace(const Place&) { return true; }

bool PrepareToReplace(FileHandle file, const Place& place, const FileIdentity* old) {
  if (old != nullptr) {
    // Right before the replace: the name must still lead to the very file chosen, by its file
    // ID, and be no link (a reparse point) put there since.
    const HANDLE handle = OpenPath(place.path, 0, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT);
    if (handle == INVALID_HANDLE_VALUE) return false;
    FileIdentity now;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool same = IdentityOf(handle, now, information) && now == *old &&
                      (information.dwFileAttributes &
                       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
    ::CloseHandle(handle);
    if (!same) return false;
  }
  bool known = false;
  FILE_BASIC_INFO basic{};
  basic.FileAttributes = AttributesFor(old != nullptr ? place.path : std::string(), known);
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

bool RenameOver(const Place& place, const std::string& from) {
  faults::PauseBefore(faults::Call::kSlowRename);
  std::wstring wideFrom, wideTo;
  if (!Wide(SiblingPath(place.path, from), wideFrom) || !Wide(place.path, wideTo)) return false;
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
  // ERROR_UNABLE_TO_MOVE_REPLACEMENT and the transient errors leave both files under their names,
  // and the latter are tried again.
  return Retrying(
      [&] {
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
          ::SetLastError(error);  // never transient: the replace ends here
        }
        return false;
      },
      Transient);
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

void DiscardTemporary(FileHandle file, const Place& place, const std::string& name) {
  if (file != kNoFile) {
    // Windows 10 takes the name away at this handle's close, whoever else holds the file open (an
    // indexer, a virus scanner); where it cannot, the name goes at the file's last close, as the
    // file was made to, and is waited for below.
    FILE_DISPOSITION_INFO_EX disposition{FILE_DISPOSITION_FLAG_DELETE |
                                         FILE_DISPOSITION_FLAG_POSIX_SEMANTICS};
    ::SetFileInformationByHandle(Handle(file), kDispositionInfoEx, &disposition,
                                 sizeof disposition);
    CloseFile(file);
  }
  if (!name.empty()) RemoveFile(SiblingPath(place.path, name));
}

// NTFS logs a rename in its journal; there is no folder to sync.
bool SyncFolder(const Place&) { return true; }

}  // namespace kolvarin::platform

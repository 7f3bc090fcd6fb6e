#include "PlatformFiles.h"

#include <windows.h>

#include <string>

#include "WideText.h"

namespace kolvarin::platform {

namespace {

HANDLE Handle(FileHandle file) { return reinterpret_cast<HANDLE>(file); }
FileHandle Wrap(HANDLE handle) {
  return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<FileHandle>(handle);
}

// Paths arrive as UTF-8 and go to the system as UTF-16, so any name works. An embedded NUL or a
// byte run that is not UTF-8 makes the path unusable rather than a different one.
bool Wide(const std::string& path, std::wstring& wide) {
  return !path.empty() && path.find('\0') == std::string::npos && ToUtf16Strictly(path, wide);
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

FileHandle OpenForWriting(const std::string& path) {
  // Emptied rather than created anew, so that the file keeps its attributes.
  const HANDLE handle = OpenPath(path, GENERIC_WRITE, OPEN_ALWAYS);
  if (handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) == FILE_TYPE_DISK &&
      !::SetEndOfFile(handle)) {
    ::CloseHandle(handle);
    return kNoFile;
  }
  return Wrap(handle);
}

FileHandle CreateExclusively(const std::string& path) {
  return Wrap(OpenPath(path, GENERIC_WRITE, CREATE_NEW));
}

void CloseFile(FileHandle file) {
  if (file != kNoFile) ::CloseHandle(Handle(file));
}

std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t size) {
  DWORD count = 0;
  if (::ReadFile(Handle(file), buffer, static_cast<DWORD>(size), &count, nullptr)) return count;
  // The writing end of a pipe has gone: that is the end of the data, not an error.
  return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
}

std::ptrdiff_t WriteSome(FileHandle file, const char* data, std::size_t size) {
  DWORD count = 0;
  if (!::WriteFile(Handle(file), data, static_cast<DWORD>(size), &count, nullptr)) return -1;
  return count;
}

std::int64_t FileSize(FileHandle file) {
  LARGE_INTEGER size{};
  if (file == kNoFile || ::GetFileType(Handle(file)) != FILE_TYPE_DISK ||
      !::GetFileSizeEx(Handle(file), &size)) {
    return -1;
  }
  return size.QuadPart;
}

bool SyncFile(FileHandle file) { return ::FlushFileBuffers(Handle(file)) != 0; }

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

bool CanWriteExisting(const std::string& path) {
  const HANDLE handle = OpenPath(path, GENERIC_WRITE, OPEN_EXISTING);
  if (handle == INVALID_HANDLE_VALUE) return false;
  ::CloseHandle(handle);
  return true;
}

// What a Windows file carries besides its bytes: its attributes (archive, hidden and the like).
void CopyPermissions(const std::string& model, FileHandle file) {
  std::wstring wide;
  if (!Wide(model, wide)) return;
  const DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  FILE_BASIC_INFO basic{};
  if (::GetFileInformationByHandleEx(Handle(file), FileBasicInfo, &basic, sizeof basic)) {
    basic.FileAttributes = attributes;
    ::SetFileInformationByHandle(Handle(file), FileBasicInfo, &basic, sizeof basic);
  }
}

bool RenameOver(const std::string& from, const std::string& to) {
  std::wstring wideFrom, wideTo;
  return Wide(from, wideFrom) && Wide(to, wideTo) &&
         ::MoveFileExW(wideFrom.c_str(), wideTo.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveFile(const std::string& path) {
  std::wstring wide;
  if (Wide(path, wide)) ::DeleteFileW(wide.c_str());
}

// MOVEFILE_WRITE_THROUGH has made the rename durable already.
void SyncFolderOf(const std::string&) {}

std::string NameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string SiblingPath(const std::string& path, const std::string& name) {
  return path.substr(0, NameStart(path)) + name;
}

}  // namespace kolvarin::platform

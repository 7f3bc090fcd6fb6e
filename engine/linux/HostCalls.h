#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "PlatformFiles.h"

// What the Linux host's files share.
namespace kolvarin::platform {

inline int Descriptor(FileHandle file) { return static_cast<int>(file); }

// An embedded NUL would make the system open a different, shorter path.
inline bool Usable(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

inline FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// An open file's name in /proc, through which the kernel reaches it whatever its name is now.
inline std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The folder a file of that path is in: "." for a bare name.
std::string FolderOf(const std::string& path);

// Removes that name in the place's folder, trying again a moment later should that fail for a
// moment.
void RemoveFile(const Place& place, const std::string& name);

// Opens as OpenForReading and OpenForWriting do, with the open's own flags.
FileHandle OpenFile(const std::string& path, int flags, const std::atomic<bool>* stop = nullptr);

inline Creation CreationFailure(int error) {
  switch (error) {
    case EEXIST:
      return Creation::kNameTaken;
    case EACCES:
    case EPERM:
    case EROFS:
      return Creation::kFolderRefuses;
    default:
      return Creation::kFailed;
  }
}

}  // namespace kolvarin::platform

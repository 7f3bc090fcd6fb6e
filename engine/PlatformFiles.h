#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The engine's only way to the file system. Everything the host's own calls do for the streams and
// for the safe replacement of an output file is behind these functions, one source file per host.
// Paths are the bytes the file system gets.
namespace kolvarin::platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Neither open takes exclusive access. Both fail for a directory.
FileHandle OpenForReading(const std::string& path);
FileHandle OpenForWriting(const std::string& path);  // creates the file, or empties it
// Creates a file that did not exist yet, with the permissions a new file gets.
FileHandle CreateExclusively(const std::string& path);
void CloseFile(FileHandle file);

// The number of bytes moved, 0 at the end of the file, or -1 on an error. Interrupted calls are
// repeated.
std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t size);
std::ptrdiff_t WriteSome(FileHandle file, const char* data, std::size_t size);

// The size of a regular file in bytes; -1 for anything else, or when it can't be told.
std::int64_t FileSize(FileHandle file);

// Waits until everything written to the file is on the disk.
bool SyncFile(FileHandle file);

// True when `path` names the file open as `file`, under whatever spelling or link.
bool IsSameFile(FileHandle file, const std::string& path);

enum class PathKind { kMissing, kRegular, kDirectory, kOther, kUnreachable };
struct PathFacts {
  PathKind kind = PathKind::kUnreachable;
  unsigned links = 0;  // names the file has
};
PathFacts Inspect(const std::string& path);  // follows symbolic links

// The name a chain of symbolic links finally stands for (the path itself when it is no link).
std::string FollowLinks(const std::string& path);
// Whether the existing file could be opened for writing; opens it without changing anything.
bool CanWriteExisting(const std::string& path);
// Gives `file` the permissions of the file at `model`, and its owner and group where allowed.
void CopyPermissions(const std::string& model, FileHandle file);
// Puts `from` in the place of `to` in one step; `to` need not exist.
bool RenameOver(const std::string& from, const std::string& to);
void RemoveFile(const std::string& path);
// Makes a rename in the folder durable, where the host needs that.
void SyncFolderOf(const std::string& path);

// The last part of the path, and the path of a file of another name in the same folder.
std::string NameOf(const std::string& path);
std::string SiblingPath(const std::string& path, const std::string& name);

}  // namespace kolvarin::platform

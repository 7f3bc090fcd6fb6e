#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FileHandles.h"

// The engine's only way to the file system. Everything the host's own calls do for the streams and
// for the safe replacement of an output file is behind these functions, in each host's folder a
// file per job (Files, Replacing, Rights). Paths are the bytes the file system gets.
namespace kolvarin::platform {

// Neither open takes exclusive access. Both fail for a directory. On Linux, opening a FIFO for
// reading does not wait for its writer (reading it then waits in WaitReadable), and opening one
// for writing waits here for its reader, until `stop` is set (nullptr: for good); Windows has no
// FIFOs by name, and its open takes no `stop`.
FileHandle OpenForReading(const std::string& path);
FileHandle OpenForWriting(const std::string& path,  // creates the file, or empties it
                          const std::atomic<bool>* stop = nullptr);
// False when the system reported an error on closing (bytes that never reached the file).
bool CloseFile(FileHandle file);

enum class PathKind { kMissing, kRegular, kDirectory, kOther, kUnreachable };
struct PathFacts {
  PathKind kind = PathKind::kUnreachable;
  unsigned links = 0;  // names the file has
  FileIdentity identity;
};

struct Reached {
  PathFacts facts;  // kUnreachable: refused, as an open of the path would be
  Place place;
  OwnedFile model;  // Linux: the regular file reached, held from then on; otherwise none
};
// Follows the links of `path` once, as the kernel follows them when opening it, with its rules (a
// link planted in a sticky folder, 40 links at most). The end of a dangling link is where an open
// would create the file. Any failure but "no such file" refuses: the unresolved name is never
// taken instead.
Reached Reach(const std::string& path);

// How an attempt to create the temporary file of an output went.
enum class Creation {
  kCreated,
  kNameTaken,      // another file has that name: try another
  kFolderRefuses,  // the folder may not be written (permissions, a read-only file system)
  kUnsupported,    // no unnamed files here: create a named one
  kFailed          // anything else: a full disk, no free inode, an I/O error, a name too long
};
struct NewFile {
  FileHandle file = kNoFile;
  Creation outcome = Creation::kFailed;
};
// Whether a file made in the place's folder may take its place and be removed again: not in an
// append-only folder, whose names can be added but never taken away, nor in a sticky one where
// the output is another user's, where the rename would be refused. Asked before any byte is
// written.
bool FolderLetsReplace(const Place& place);
// A file without a name in the place's folder, with what any new file there gets (no other user
// can open a file that has no name); it vanishes when closed unless NameFile gives it a name
// first. kUnsupported where the host or the file system has none.
NewFile CreateUnnamedIn(const Place& place);
// A new file of that name in the place's folder, for its owner only. On Windows it is hidden and
// vanishes when closed, even when the program is killed, until PrepareToReplace.
NewFile CreatePrivately(const Place& place, const std::string& name);
// Gives a file from CreateUnnamedIn that name in the place's folder.
Creation NameFile(FileHandle file, const Place& place, const std::string& name);

// The number of bytes moved, 0 at the end of the file, or -1 on an error. Interrupted calls are
// repeated.
std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t size);
std::ptrdiff_t WriteSome(FileHandle file, const char* data, std::size_t size);

// True when a read from `file` may wait for its writer indefinitely (a FIFO, a pipe, a terminal).
bool MayWait(FileHandle file);
// Waits until a read from such a file would not wait, or `stop` is set, checking it every
// kStopCheckMilliseconds; false when stopped.
inline constexpr int kStopCheckMilliseconds = 20;
bool WaitReadable(FileHandle file, const std::atomic<bool>& stop);
// The same for a write to such a file that waits for its reader to take what it holds.
bool WaitWritable(FileHandle file, const std::atomic<bool>& stop);

// The size of a regular file in bytes; -1 for anything else, or when it can't be told.
std::int64_t FileSize(FileHandle file);

// Waits until everything written to the file is on the disk.
bool SyncFile(FileHandle file);
// Asks the system to start writing that part of the file to the disk without waiting, so that a
// later SyncFile has less left to wait for. Only a hint: nothing is told of how it went.
void StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length);

// True when `path` names the file open as `file`, under whatever spelling or link.
bool IsSameFile(FileHandle file, const std::string& path);

// Whether the output, an existing regular file, could be opened for writing; opens it without
// changing anything.
bool CanWriteExisting(const Place& place);
// Gives `file` the permissions of the old output, `model`, reached as `identity` (its owner and
// group where allowed; on Linux also its mode, access ACL and user.* extended attributes), never
// widening who may read or write it: where the group cannot be kept its rights go to nobody and
// others get no more than it had, where the owner cannot be kept the set-user-ID and set-group-ID
// bits go. A drive that stores no permissions keeps what a new file gets there. False when the
// mode, the ACL or an attribute could not be set (on Windows: when the old output's attributes
// cannot be read).
bool GivePermissions(FileHandle file, const Place& place, FileHandle model,
                     const FileIdentity& identity);
// Gives a named temporary file, made for its owner alone, what a new file there gets (on Linux:
// the umask and the folder's default ACL), as the system decides for a file made under the name
// `probe` in the place's folder, which is removed at once. kNameTaken when that name is taken. An
// unnamed file got it already.
Creation GiveNewFileRights(FileHandle file, const Place& place, const std::string& probe);
// Readies a whole temporary file to take the output's place: on Windows it gets the old output's
// attributes and no longer vanishes when closed. With `old` (the output existed), false when the
// name no longer leads to that very regular file, so that nothing put in its place since, a link
// or another file, is renamed over.
bool PrepareToReplace(FileHandle file, const Place& place, const FileIdentity* old);
// Puts the file of the name `from` in the place's folder in the output's place in one step; the
// output need not exist. On Windows an existing output keeps its security descriptor and creation
// time.
bool RenameOver(const Place& place, const std::string& from);
// Throws away a temporary file: removes its name `name` in the place's folder (empty: it has
// none) and closes `file` (kNoFile: closed already). Once it returns, its name has gone, as far as
// the system lets: on Windows a name that another program's handle still keeps is waited for, 2 s
// at most.
void DiscardTemporary(FileHandle file, const Place& place, const std::string& name);
// Makes a rename in the place's folder durable, where the host needs that; false when that failed.
bool SyncFolder(const Place& place);

}  // namespace kolvarin::platform

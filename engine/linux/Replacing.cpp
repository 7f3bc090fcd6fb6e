#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <utility>

#include "HostCalls.h"
#include "InjectedFaults.h"
#include "Paths.h"
#include "PlatformFiles.h"

namespace kolvarin::platform {

using faults::Faulted;

namespace {

int Folder(const Place& place) { return Descriptor(place.folder.Get()); }

// The folder itself, opened to be read, relative to the one held: for what a descriptor opened
// only to be looked in cannot do (its flags, a sync).
int OpenHeldFolder(const Place& place) {
  int fd;
  do {
    fd = ::openat(Folder(place), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A folder, relative to `at`, opened only to be looked in, so that a folder one may search but not
// read serves too; "." for none.
int OpenFolder(int at, const std::string& folder) {
  int fd;
  do {
    fd = ::openat(at, folder.empty() ? "." : folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// Follows the chain of links at `path` step by step, each link's target looked up from the folder
// the link is in, as the kernel does: the folder the last name is in, held, and that name. False
// when a step fails, or after 40 links, as the kernel refuses a 41st.
bool WalkLinks(const std::string& path, Place& place) {
  place.folder = OwnedFile(OpenFolder(AT_FDCWD, FolderPart(path)));
  place.name = NameOf(path);
  place.path = path;
  for (int hop = 0;; ++hop) {
    if (Folder(place) < 0) return false;
    struct stat status {};
    if (::fstatat(Folder(place), place.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
      return errno == ENOENT;  // where an open would create the file
    }
    if (!S_ISLNK(status.st_mode)) return true;
    if (hop == 40) return false;
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(Folder(place), place.name.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return false;
    const std::string next(target, static_cast<std::size_t>(length));
    place.folder =
        OwnedFile(OpenFolder(next.front() == '/' ? AT_FDCWD : Folder(place), FolderPart(next)));
    place.name = NameOf(next);
    place.path = next.front() == '/' ? next : SiblingPath(place.path, next);
  }
}

PathKind KindOf(const struct stat& status) {
  if (S_ISREG(status.st_mode)) return PathKind::kRegular;
  if (S_ISDIR(status.st_mode)) return PathKind::kDirectory;
  return PathKind::kOther;
}

}  // namespace

Reached Reach(const std::string& path) {
  Reached reached;
  if (!Usable(path)) return reached;
  // The kernel follows the links once, with its own rules (links planted in sticky folders, too
  // many links); the walk then finds the folder the last one ends in, and must end at the very
  // file the kernel reached. A name changed between the two is looked up again, a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    // Any other failure (no descriptor left, a loop, no right to look) refuses, as the open
    // itself would.
    if (fd < 0 && errno != ENOENT) return reached;
    OwnedFile model(fd < 0 ? kNoFile : fd);
    struct stat opened {};
    if (fd >= 0 && ::fstat(fd, &opened) != 0) return reached;
    Place place;
    if (!WalkLinks(path, place)) continue;
    struct stat named {};
    const bool exists =
        ::fstatat(Folder(place), place.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists != (fd >= 0) || (exists && !(IdentityOf(named) == IdentityOf(opened)))) continue;
    reached.place = std::move(place);
    if (!exists) {
      reached.facts = {PathKind::kMissing, 0, {}};
      return reached;
    }
    reached.facts = {KindOf(opened), static_cast<unsigned>(opened.st_nlink), IdentityOf(opened)};
    if (reached.facts.kind == PathKind::kRegular) reached.model = std::move(model);
    return reached;
  }
  return reached;
}

bool FolderLetsReplace(const Place& place) {
  const int fd = OpenHeldFolder(place);
  int flags = 0;
  const bool appendOnly =
      fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  if (fd >= 0) ::close(fd);
  if (appendOnly) return false;
  struct stat status {};
  // Unknown: the creation that follows says why.
  if (::fstat(Folder(place), &status) != 0) return true;
  const bool sticky = (status.st_mode & S_ISVTX) != 0;
  if (!sticky || ::geteuid() == 0 || status.st_uid == ::geteuid()) return true;
  struct stat old {};
  return ::fstatat(Folder(place), place.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) != 0 ||
         old.st_uid == ::geteuid();
}

NewFile CreateUnnamedIn(const Place& place) {
#ifdef O_TMPFILE
  if (Faulted(faults::Call::kCreateUnnamed)) return {kNoFile, Creation::kUnsupported};
  if (Faulted(faults::Call::kCreate)) return {kNoFile, CreationFailure(errno)};
  // Such a file is named through /proc: without it (a container, a chroot) a named one is made.
  if (::access("/proc/self/fd", X_OK) != 0) return {kNoFile, Creation::kUnsupported};
  int fd;
  do {
    // Given what any new file there gets (the umask, the folder's default ACL, a setgid folder's
    // group), as the kernel decides: no other user can open a file without a name.
    fd = ::openat(Folder(place), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return {fd, Creation::kCreated};
  // Older kernels take the flag for a directory opened to be written; some file systems refuse it.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    return {kNoFile, Creation::kUnsupported};
  }
  return {kNoFile, CreationFailure(errno)};
#else
  (void)place;
  return {kNoFile, Creation::kUnsupported};
#endif
}

NewFile CreatePrivately(const Place& place, const std::string& name) {
  if (!Usable(name)) return {};
  if (Faulted(faults::Call::kCreate)) return {kNoFile, CreationFailure(errno)};
  int fd;
  do {
    fd = ::openat(Folder(place), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {kNoFile, CreationFailure(errno)};
  return {fd, Creation::kCreated};
}

Creation NameFile(FileHandle file, const Place& place, const std::string& name) {
  if (!Usable(name)) return Creation::kFailed;
  // Naming an unnamed file goes through its /proc link; AT_EMPTY_PATH would need privileges.
  if (::linkat(AT_FDCWD, ProcPathOf(Descriptor(file)).c_str(), Folder(place), name.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    return Creation::kCreated;
  }
  return CreationFailure(errno);
}

bool CanWriteExisting(const Place& place) {
  faults::PauseBeforeOpening(place.name);
  int fd;
  do {
    // Not a link put there since, and no waiting: this only asks.
    fd =
        ::openat(Folder(place), place.name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool PrepareToReplace(FileHandle, const Place& place, const FileIdentity* old) {
  if (old == nullptr) return true;
  // Right before the rename: the name must still lead to the very file chosen, not to another or
  // to a link that someone who may write the folder put there since.
  struct stat now {};
  return ::fstatat(Folder(place), place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(now.st_mode) && IdentityOf(now) == *old;
}

bool RenameOver(const Place& place, const std::string& from) {
  faults::PauseBefore(faults::Call::kSlowRename);
  return ::renameat(Folder(place), from.c_str(), Folder(place), place.name.c_str()) == 0;
}

void RemoveFile(const Place& place, const std::string& name) {
  // Tried again a moment later: what failed just before may pass then (a disk's I/O error, a
  // busy network file system).
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlinkat(Folder(place), name.c_str(), 0) == 0) return;
    if (errno != EIO && errno != EBUSY && errno != EINTR && errno != EAGAIN) return;
    ::poll(nullptr, 0, 20);
  }
}

void DiscardTemporary(FileHandle file, const Place& place, const std::string& name) {
  // The name first, so that no other program opens the file meanwhile; its blocks go with the
  // close.
  if (!name.empty()) RemoveFile(place, name);
  CloseFile(file);
}

bool SyncFolder(const Place& place) {
  const int fd = OpenHeldFolder(place);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder and say so; their renames need nothing more.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return synced && !Faulted(faults::Call::kSyncFolder);
}

}  // namespace kolvarin::platform

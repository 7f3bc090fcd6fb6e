#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "HostCalls.h"
#include "InjectedFaults.h"
#include "PlatformFiles.h"

namespace kolvarin::platform {

using faults::Faulted;

bool FolderLetsReplace(const std::string& beside) {
  const std::string folder = FolderOf(beside);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;  // the creation that follows says why
  int flags = 0;
  const bool appendOnly = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0;
  struct stat status {};
  const bool sticky = ::fstat(fd, &status) == 0 && (status.st_mode & S_ISVTX) != 0;
  ::close(fd);
  if (appendOnly) return false;
  if (!sticky || ::geteuid() == 0 || status.st_uid == ::geteuid()) return true;
  struct stat old {};
  return ::lstat(beside.c_str(), &old) != 0 || old.st_uid == ::geteuid();
}

NewFile CreateUnnamedBeside(const std::string& beside) {
#ifdef O_TMPFILE
  if (Faulted(faults::Call::kCreateUnnamed)) return {kNoFile, Creation::kUnsupported};
  if (Faulted(faults::Call::kCreate)) return {kNoFile, CreationFailure(errno)};
  // Such a file is named through /proc: without it (a container, a chroot) a named one is made.
  if (::access("/proc/self/fd", X_OK) != 0) return {kNoFile, Creation::kUnsupported};
  const std::string folder = FolderOf(beside);
  int fd;
  do {
    // Given what any new file there gets (the umask, the folder's default ACL, a setgid folder's
    // group), as the kernel decides: no other user can open a file without a name.
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd >= 0) return {fd, Creation::kCreated};
  // Older kernels take the flag for a directory opened to be written; some file systems refuse it.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    return {kNoFile, Creation::kUnsupported};
  }
  return {kNoFile, CreationFailure(errno)};
#else
  (void)beside;
  return {kNoFile, Creation::kUnsupported};
#endif
}

NewFile CreatePrivately(const std::string& path) {
  if (!Usable(path)) return {};
  if (Faulted(faults::Call::kCreate)) return {kNoFile, CreationFailure(errno)};
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return {kNoFile, CreationFailure(errno)};
  return {fd, Creation::kCreated};
}

Creation NameFile(FileHandle file, const std::string& path) {
  if (!Usable(path)) return Creation::kFailed;
  // Naming an unnamed file goes through its /proc link; AT_EMPTY_PATH would need privileges.
  if (::linkat(AT_FDCWD, ProcPathOf(Descriptor(file)).c_str(), AT_FDCWD, path.c_str(),
               AT_SYMLINK_FOLLOW) == 0) {
    return Creation::kCreated;
  }
  return CreationFailure(errno);
}

namespace {

// A chain of symbolic links followed by hand: for a link whose end does not exist yet, which the
// kernel would create when opening it, and where /proc cannot name an open file.
std::string FollowLinksByHand(const std::string& path) {
  std::string current = path;
  // As the kernel, which follows 40 links and refuses a 41st.
  for (int hop = 0; hop <= 40 && Usable(current); ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    if (hop == 40) break;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return {};
    const std::string next(target, static_cast<std::size_t>(length));
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  return {};
}

// The file the kernel reached as `fd`, named through /proc; empty when the name read back no
// longer leads to that file (it was removed or replaced meanwhile, and /proc names it
// "... (deleted)"), and `unnamed` when /proc names nothing.
std::string NameOfReached(int fd, const std::string& unnamed) {
  char real[PATH_MAX];
  const ssize_t length = ::readlink(ProcPathOf(fd).c_str(), real, sizeof real);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof real || real[0] != '/') {
    return unnamed;
  }
  const std::string name(real, static_cast<std::size_t>(length));
  struct stat reached {};
  struct stat named {};
  if (::fstat(fd, &reached) != 0 || ::stat(name.c_str(), &named) != 0 ||
      !(IdentityOf(reached) == IdentityOf(named))) {
    return {};
  }
  return name;
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  if (!Usable(path)) return path;
  // The kernel follows the links, with its own rules (links planted in sticky folders, too many
  // links); the file it reaches is named through the open descriptor. A name changed between the
  // open and the naming is looked up again, a few times.
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd;
    do {
      fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      // Any other failure (no descriptor left, a loop, no right to look) refuses, as the open
      // itself would: the unresolved name is never taken instead.
      if (errno != ENOENT) return {};
      struct stat status {};
      if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return FollowLinksByHand(path);
      }
      return path;  // nothing there yet: a new output
    }
    // No /proc: the kernel allowed the chain, which is followed by hand.
    const std::string reached = NameOfReached(fd, FollowLinksByHand(path));
    ::close(fd);
    if (!reached.empty()) return reached;
  }
  return {};
}

bool CanWriteExisting(const std::string& path) {
  const FileHandle file = OpenFile(path, O_WRONLY);
  CloseFile(file);
  return file != kNoFile;
}

bool PrepareToReplace(FileHandle, const std::string& model, const FileIdentity& identity) {
  if (model.empty()) return true;
  // Right before the rename: the name must still lead to the very file chosen, not to another or
  // to a link that someone who may write the folder put there since.
  struct stat now {};
  return ::lstat(model.c_str(), &now) == 0 && S_ISREG(now.st_mode) && IdentityOf(now) == identity;
}

bool RenameOver(const std::string& from, const std::string& to) {
  faults::PauseBefore(faults::Call::kSlowRename);
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& path) {
  // Tried again a moment later: what failed just before may pass then (a disk's I/O error, a
  // busy network file system).
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (::unlink(path.c_str()) == 0) return;
    if (errno != EIO && errno != EBUSY && errno != EINTR && errno != EAGAIN) return;
    ::poll(nullptr, 0, 20);
  }
}

void DiscardTemporary(FileHandle file, const std::string& path) {
  // The name first, so that no other program opens the file meanwhile; its blocks go with the
  // close.
  if (!path.empty()) RemoveFile(path);
  CloseFile(file);
}

bool SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder and say so; their renames need nothing more.
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  ::close(fd);
  return synced && !Faulted(faults::Call::kSyncFolder);
}

}  // namespace kolvarin::platform

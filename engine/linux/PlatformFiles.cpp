#include "PlatformFiles.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "InjectedFaults.h"

namespace kolvarin::platform {

namespace {

using faults::Faulted;

int Descriptor(FileHandle file) { return static_cast<int>(file); }

// An embedded NUL would make the system open a different, shorter path.
bool Usable(const std::string& path) {
  return !path.empty() && path.find('\0') == std::string::npos;
}

// An open file's name in /proc, through which the kernel reaches it whatever its name is now.
std::string ProcPathOf(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

void WaitIfSlowed(const std::string& path) {
  if (const int delay = faults::DelayOfOpening(NameOf(path))) ::poll(nullptr, 0, delay);
}

// Opened without waiting for a FIFO's other end, then made to block as any file does: reads wait
// in WaitReadable, which a stop can end. Writing a FIFO that has no reader yet fails with ENXIO
// until one comes, so that is waited for here, looking at `stop` now and then.
FileHandle OpenFile(const std::string& path, int flags, const std::atomic<bool>* stop = nullptr) {
  if (!Usable(path)) return kNoFile;
  WaitIfSlowed(path);
  const int nonBlocking = (flags & O_ACCMODE) == O_RDONLY || stop != nullptr ? O_NONBLOCK : 0;
  int fd;
  while ((fd = ::open(path.c_str(), flags | nonBlocking | O_CLOEXEC, 0666)) < 0) {
    if (errno == EINTR) continue;
    // A device without its driver says ENXIO too; only a writer with a stop waits for a reader.
    if (errno != ENXIO || stop == nullptr || stop->load()) return kNoFile;
    ::poll(nullptr, 0, kStopCheckMilliseconds);
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode) ||
      (nonBlocking != 0 && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)) {
    ::close(fd);
    return kNoFile;
  }
  return fd;
}

}  // namespace

FileHandle OpenForReading(const std::string& path) { return OpenFile(path, O_RDONLY); }

FileHandle OpenForWriting(const std::string& path, const std::atomic<bool>* stop) {
  return OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC, stop);
}

bool CloseFile(FileHandle file) {
  if (file == kNoFile) return true;
  // The descriptor is gone whatever close says, so it is never closed twice.
  const bool closed = ::close(Descriptor(file)) == 0 || errno == EINTR;
  return closed && !Faulted(faults::Call::kClose);
}

namespace {

Creation CreationFailure(int error) {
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

}  // namespace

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

std::ptrdiff_t ReadSome(FileHandle file, char* buffer, std::size_t size) {
  ssize_t count;
  do {
    count = ::read(Descriptor(file), buffer, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

std::ptrdiff_t WriteSome(FileHandle file, const char* data, std::size_t size) {
  ssize_t count;
  do {
    count = ::write(Descriptor(file), data, size);
  } while (count < 0 && errno == EINTR);
  return count;
}

bool MayWait(FileHandle file) {
  struct stat status {};
  return ::fstat(Descriptor(file), &status) == 0 && !S_ISREG(status.st_mode) &&
         !S_ISBLK(status.st_mode);
}

namespace {

bool WaitFor(FileHandle file, short events, const std::atomic<bool>& stop) {
  pollfd wanted{Descriptor(file), events, 0};
  while (!stop) {
    const int ready = ::poll(&wanted, 1, kStopCheckMilliseconds);
    // Ready, the other end gone, or an error: the read or write itself tells which.
    if (ready > 0 || (ready < 0 && errno != EINTR)) return true;
  }
  return false;
}

}  // namespace

bool WaitReadable(FileHandle file, const std::atomic<bool>& stop) {
  return WaitFor(file, POLLIN, stop);
}

bool WaitWritable(FileHandle file, const std::atomic<bool>& stop) {
  return WaitFor(file, POLLOUT, stop);
}

std::int64_t FileSize(FileHandle file) {
  struct stat status {};
  if (file == kNoFile || ::fstat(Descriptor(file), &status) != 0 || !S_ISREG(status.st_mode)) {
    return -1;
  }
  return status.st_size;
}

bool SyncFile(FileHandle file) {
  if (const int delay = faults::DelayOf(faults::Call::kSlowSync)) {
    ::poll(nullptr, 0, delay);
  }
  return !Faulted(faults::Call::kSync) && ::fsync(Descriptor(file)) == 0;
}

void StartWriteBack(FileHandle file, std::uint64_t offset, std::uint64_t length) {
  ::sync_file_range(Descriptor(file), static_cast<off_t>(offset), static_cast<off_t>(length),
                    SYNC_FILE_RANGE_WRITE);
}

bool IsSameFile(FileHandle file, const std::string& path) {
  struct stat mine {};
  struct stat other {};
  return file != kNoFile && Usable(path) && ::fstat(Descriptor(file), &mine) == 0 &&
         ::stat(path.c_str(), &other) == 0 && mine.st_dev == other.st_dev &&
         mine.st_ino == other.st_ino;
}

PathFacts Inspect(const std::string& path) {
  if (!Usable(path)) return {};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return {errno == ENOENT ? PathKind::kMissing : PathKind::kUnreachable, 0};
  }
  const PathKind kind = S_ISREG(status.st_mode)   ? PathKind::kRegular
                        : S_ISDIR(status.st_mode) ? PathKind::kDirectory
                                                  : PathKind::kOther;
  return {kind, static_cast<unsigned>(status.st_nlink)};
}

namespace {

// A chain of symbolic links followed by hand: for a link whose end does not exist yet, which the
// kernel would create when opening it, and where /proc cannot name an open file.
std::string FollowLinksByHand(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < 40 && Usable(current); ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) return current;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) return {};
    const std::string next(target, static_cast<std::size_t>(length));
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  return {};  // as the kernel, which gives up after 40 links
}

}  // namespace

std::string FollowLinks(const std::string& path) {
  if (!Usable(path)) return path;
  // The kernel follows the links, with its own rules (links planted in sticky folders, too many
  // links); the file it reaches is named through the open descriptor.
  const int fd = ::open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) return errno == ELOOP || errno == EACCES ? std::string() : path;
    struct stat status {};
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
      return FollowLinksByHand(path);
    }
    return path;  // nothing there yet: a new output
  }
  char real[PATH_MAX];
  const ssize_t length = ::readlink(ProcPathOf(fd).c_str(), real, sizeof real);
  ::close(fd);
  if (length > 0 && static_cast<std::size_t>(length) < sizeof real && real[0] == '/') {
    return std::string(real, static_cast<std::size_t>(length));
  }
  // No /proc: the kernel allowed the chain, which is followed by hand.
  return FollowLinksByHand(path);
}

bool CanWriteExisting(const std::string& path) {
  const FileHandle file = OpenFile(path, O_WRONLY);
  CloseFile(file);
  return file != kNoFile;
}

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

bool NoAttributesHere(int error) { return error == ENOTSUP || error == ENODATA; }

// A drive that stores no permissions (FAT, exFAT, many FUSE file systems) refuses to change them:
// vfat with EPERM, others with ENOSYS or ENOTSUP. The file then keeps what the kernel gave it as a
// new file there, which is no wider than any new file there.
bool Unstorable(int error) { return error == EPERM || error == ENOSYS || error == ENOTSUP; }

// The owning group's entry of an access ACL in the kernel's form: a 4-byte header, then entries
// of a 16-bit tag, 16-bit rights and a 32-bit id, little-endian.
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr unsigned kAclGroupObject = 0x04;

void ClearOwningGroupsRights(std::vector<char>& acl) {
  for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
    const unsigned tag = static_cast<unsigned char>(acl[at]) |
                         static_cast<unsigned>(static_cast<unsigned char>(acl[at + 1])) << 8;
    if (tag == kAclGroupObject) acl[at + 2] = acl[at + 3] = 0;
  }
}

// The old file's own extended attributes (user.*) and its access ACL, as cp --preserve=all keeps
// them; the system's and the security modules' others stay as the new file has them. Where the
// new file could not keep the old group, that group's rights in the ACL go to nobody. False when
// one could not be read or set.
bool CopyAttributes(int fd, const std::string& model, bool groupKept) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size =
        Faulted(faults::Call::kListAttributes) ? -1 : ::listxattr(model.c_str(), nullptr, 0);
    if (size < 0) return NoAttributesHere(errno);  // a file system without them: none to copy
    names.resize(static_cast<std::size_t>(size));
    const ssize_t listed = ::listxattr(model.c_str(), names.data(), names.size());
    if (listed >= 0) {
      names.resize(static_cast<std::size_t>(listed));
      break;
    }
    if (errno != ERANGE) return NoAttributesHere(errno);  // ERANGE: one was added meanwhile
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    const std::string_view view(name);
    at += view.size() + 1;
    if (!view.starts_with("user.") && view != kAccessAcl) continue;
    ssize_t size = ::getxattr(model.c_str(), name, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = ::getxattr(model.c_str(), name, value.data(), value.size());
    }
    if (size < 0) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return false;
    }
    value.resize(static_cast<std::size_t>(size));
    if (view == kAccessAcl && !groupKept) ClearOwningGroupsRights(value);
    if (Faulted(faults::Call::kSetAttribute) ||
        ::fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

namespace {

// The old file, held by a descriptor for as long as its rights are read, so that they are all the
// same file's, whatever is renamed meanwhile. `model` is the file the kernel reached, no link:
// one put in its place since is refused. Its attributes are read through /proc's view of the
// descriptor, which O_PATH allows; without /proc, by name.
class ModelFile {
 public:
  explicit ModelFile(const std::string& model)
      : fd_(Usable(model) ? ::open(model.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1) {
    const std::string link = ProcPathOf(fd_);
    path_ = fd_ >= 0 && ::access(link.c_str(), F_OK) == 0 ? link : model;
  }
  ~ModelFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  ModelFile(const ModelFile&) = delete;
  ModelFile& operator=(const ModelFile&) = delete;

  bool Stat(struct stat& status) const { return fd_ >= 0 && ::fstat(fd_, &status) == 0; }
  const std::string& Path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace

bool GivePermissions(FileHandle file, const std::string& model) {
  const int fd = Descriptor(file);
  const ModelFile held(model);
  struct stat old {};
  if (!held.Stat(old)) return false;
  // An ACL the new file took from its folder's default is not the old file's.
  if (::fremovexattr(fd, kAccessAcl) != 0 && !NoAttributesHere(errno)) return false;
  // Owner first: changing it may clear the set-user-ID bits that the mode then restores. Only
  // the superuser may give a file away, and only a member may give it a group, so a refusal here
  // is ordinary.
  if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  }
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  const bool groupKept = now.st_gid == old.st_gid;
  mode_t mode = old.st_mode & 07777;
  // As cp drops them: a copy is no program that runs as someone else.
  if (now.st_uid != old.st_uid) mode &= ~mode_t{S_ISUID | S_ISGID};
  // The old group's rights are not given to the group the new file has instead.
  if (!groupKept) mode &= ~mode_t{S_ISGID | S_IRWXG};
  // The mode before the ACL, which then sets the group's bits to its mask, as the old file has.
  if (Faulted(faults::Call::kChangeMode) || ::fchmod(fd, mode) != 0) {
    if (!Unstorable(errno)) return false;
  }
  return CopyAttributes(fd, held.Path(), groupKept);
}

Creation GiveNewFileRights(FileHandle file, const std::string& probe) {
  if (!Usable(probe)) return Creation::kFailed;
  // Made as any new file is, so that the umask and the folder's default ACL apply to it, and
  // removed at once: an empty file of a hidden name, for a moment.
  const int made = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (made < 0) return CreationFailure(errno);
  struct stat status {};
  const bool known = ::fstat(made, &status) == 0;
  std::vector<char> acl;
  ssize_t size = ::fgetxattr(made, kAccessAcl, nullptr, 0);
  if (size > 0) {
    acl.resize(static_cast<std::size_t>(size));
    size = ::fgetxattr(made, kAccessAcl, acl.data(), acl.size());
  }
  const bool noAcl = size < 0 && NoAttributesHere(errno);
  ::unlink(probe.c_str());
  ::close(made);
  if (!known || (size < 0 && !noAcl)) return Creation::kFailed;
  const int fd = Descriptor(file);
  if (Faulted(faults::Call::kChangeMode) || ::fchmod(fd, status.st_mode & 07777) != 0) {
    if (!Unstorable(errno)) return Creation::kFailed;
  }
  if (size >= 0 &&
      (Faulted(faults::Call::kSetAttribute) ||
       ::fsetxattr(fd, kAccessAcl, acl.data(), static_cast<std::size_t>(size), 0) != 0)) {
    return Creation::kFailed;
  }
  return Creation::kCreated;
}

bool PrepareToReplace(FileHandle, const std::string&) { return true; }

bool RenameOver(const std::string& from, const std::string& to) {
  if (const int delay = faults::DelayOf(faults::Call::kSlowRename)) {
    ::poll(nullptr, 0, delay);
  }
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

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string SiblingPath(const std::string& path, const std::string& name) {
  return FolderOf(path) + "/" + name;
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

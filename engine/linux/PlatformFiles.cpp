#include "PlatformFiles.h"

#include <fcntl.h>
#include <poll.h>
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

// The mode a new file gets: 0666 less the umask, read without changing it, since another thread
// may create files meanwhile.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
    char line[128];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      unsigned value = 0;
      if (std::sscanf(line, "Umask: %o", &value) == 1) {
        mask = static_cast<mode_t>(value);
        break;
      }
    }
    std::fclose(status);
  }
  return 0666 & ~mask;
}

}  // namespace

NewFile CreateUnnamedBeside(const std::string& beside) {
#ifdef O_TMPFILE
  if (Faulted(faults::Call::kCreateUnnamed)) return {kNoFile, Creation::kUnsupported};
  if (Faulted(faults::Call::kCreate)) return {kNoFile, CreationFailure(errno)};
  const std::string folder = FolderOf(beside);
  int fd;
  do {
    fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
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
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", Descriptor(file));
  if (::linkat(AT_FDCWD, link, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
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

std::string FollowLinks(const std::string& path) {
  std::string current = path;
  // The system gives up on longer chains too; what is left then fails to open.
  for (int hop = 0; hop < 40 && Usable(current); ++hop) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    char target[PATH_MAX];
    const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) == sizeof target) break;
    const std::string next(target, static_cast<std::size_t>(length));
    current = next.front() == '/' ? next : FolderOf(current) + "/" + next;
  }
  return current;
}

bool CanWriteExisting(const std::string& path) {
  const FileHandle file = OpenFile(path, O_WRONLY);
  CloseFile(file);
  return file != kNoFile;
}

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

bool NoAttributesHere(int error) { return error == ENOTSUP || error == ENODATA; }

// The old file's own extended attributes (user.*) and its access ACL, as cp -p keeps them; the
// system's and the security modules' others stay as the new file has them. False when one could
// not be read or set.
bool CopyAttributes(int fd, const std::string& model) {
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
    if (Faulted(faults::Call::kSetAttribute) ||
        ::fsetxattr(fd, name, value.data(), static_cast<std::size_t>(size), 0) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool GivePermissions(FileHandle file, const std::string& model) {
  const int fd = Descriptor(file);
  mode_t mode = 0;
  if (model.empty()) {
    mode = NewFileMode();  // an ACL taken from the folder's default stays, as for any new file
  } else {
    struct stat status {};
    if (!Usable(model) || ::stat(model.c_str(), &status) != 0) return false;
    // An ACL the new file took from its folder's default is not the old file's.
    if (::fremovexattr(fd, kAccessAcl) != 0 && !NoAttributesHere(errno)) return false;
    // Owner first: changing it may clear the set-user-ID bits that the mode then restores. Only
    // the superuser may give a file away, so a refusal here is ordinary.
    if (::fchown(fd, status.st_uid, status.st_gid) != 0) {
      [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), status.st_gid);
    }
    mode = status.st_mode & 07777;
  }
  // The mode before the ACL, which then sets the group's bits to its mask, as the old file has.
  if (Faulted(faults::Call::kChangeMode) || ::fchmod(fd, mode) != 0) return false;
  return model.empty() || CopyAttributes(fd, model);
}

bool PrepareToReplace(FileHandle, const std::string&) { return true; }

bool RenameOver(const std::string& from, const std::string& to) {
  if (const int delay = faults::DelayOf(faults::Call::kSlowRename)) {
    ::poll(nullptr, 0, delay);
  }
  return ::rename(from.c_str(), to.c_str()) == 0;
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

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

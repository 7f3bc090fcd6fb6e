#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "HostCalls.h"
#include "InjectedFaults.h"
#include "PlatformFiles.h"

namespace kolvarin::platform {

using faults::Faulted;

namespace {

constexpr char kAccessAcl[] = "system.posix_acl_access";

bool NoAttributesHere(int error) { return error == ENOTSUP || error == ENODATA; }

// A drive that stores no permissions (FAT, exFAT, many FUSE file systems) refuses to change them:
// vfat with EPERM, others with ENOSYS or ENOTSUP. The file then keeps what the kernel gave it as a
// new file there, which is no wider than any new file there.
bool Unstorable(int error) { return error == EPERM || error == ENOSYS || error == ENOTSUP; }

// After a refused mode change: true where the drive stores no permissions and the file is left no
// wider than `mode`, as on such a drive, where every file has the same.
bool KeptNoWider(int fd, mode_t mode) {
  const int error = errno;
  struct stat left {};
  return Unstorable(error) && ::fstat(fd, &left) == 0 && (left.st_mode & 07777 & ~mode) == 0;
}

// An access ACL in the kernel's form: a 4-byte header, then entries of a 16-bit tag, 16-bit
// rights and a 32-bit id, little-endian.
constexpr std::size_t kAclHeader = 4;
constexpr std::size_t kAclEntry = 8;
constexpr unsigned kAclGroupObject = 0x04, kAclMask = 0x10, kAclOther = 0x20;

unsigned AclField(const std::vector<char>& acl, std::size_t at) {
  return static_cast<unsigned char>(acl[at]) |
         static_cast<unsigned>(static_cast<unsigned char>(acl[at + 1])) << 8;
}

// For a new file that could not keep the old group: that group's entry goes to nobody, and
// "other", which its members are now, gets no more than they had (the group's entry within the
// mask), as the mode is limited where there is no ACL.
void ClearOwningGroupsRights(std::vector<char>& acl) {
  unsigned group = 0, mask = 07;
  std::size_t other = 0;
  for (std::size_t at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
    switch (AclField(acl, at)) {
      case kAclGroupObject:
        group = AclField(acl, at + 2);
        acl[at + 2] = acl[at + 3] = 0;
        break;
      case kAclMask:
        mask = AclField(acl, at + 2);
        break;
      case kAclOther:
        other = at;
        break;
      default:
        break;
    }
  }
  if (other != 0) {
    acl[other + 2] = static_cast<char>(AclField(acl, other + 2) & group & mask);
    acl[other + 3] = 0;
  }
}

// Where the old file's attributes are read: /proc's view of the descriptor held since the output
// was reached, which O_PATH allows; without /proc, a descriptor opened to read the file by its
// name in the folder, which must still be that very file.
class AttributeSource {
 public:
  AttributeSource(const Place& place, int model, const FileIdentity& identity)
      : link_(ProcPathOf(model)) {
    if (::access(link_.c_str(), F_OK) == 0) return;
    link_.clear();
    int fd;
    do {
      fd = ::openat(Descriptor(place.folder.Get()), place.name.c_str(),
                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return;
    opened_ = OwnedFile(fd);
    struct stat status {};
    if (::fstat(fd, &status) == 0 && IdentityOf(status) == identity) fd_ = fd;
  }
  bool Readable() const { return !link_.empty() || fd_ >= 0; }
  ssize_t List(char* names, std::size_t size) const {
    if (Faulted(faults::Call::kListAttributes)) return -1;
    return fd_ >= 0 ? ::flistxattr(fd_, names, size) : ::listxattr(link_.c_str(), names, size);
  }
  ssize_t Get(const char* name, void* value, std::size_t size) const {
    return fd_ >= 0 ? ::fgetxattr(fd_, name, value, size)
                    : ::getxattr(link_.c_str(), name, value, size);
  }

 private:
  std::string link_;
  OwnedFile opened_;
  int fd_ = -1;
};

// The old file's own extended attributes (user.*) and its access ACL, as cp --preserve=all keeps
// them; the system's and the security modules' others stay as the new file has them. Where the
// new file could not keep the old group, that group's rights in the ACL go to nobody. False when
// one could not be read or set.
bool CopyAttributes(int fd, const AttributeSource& model, bool groupKept) {
  std::vector<char> names;
  for (;;) {
    const ssize_t size = model.List(nullptr, 0);
    if (size < 0) return NoAttributesHere(errno);  // a file system without them: none to copy
    names.resize(static_cast<std::size_t>(size));
    const ssize_t listed = model.List(names.data(), names.size());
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
    ssize_t size = model.Get(name, nullptr, 0);
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      size = model.Get(name, value.data(), value.size());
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

bool GivePermissions(FileHandle file, const Place& place, FileHandle model,
                     const FileIdentity& identity) {
  const int fd = Descriptor(file);
  struct stat old {};
  // Only the very file chosen, held since, lends its rights.
  if (::fstat(Descriptor(model), &old) != 0 || !S_ISREG(old.st_mode) ||
      !(IdentityOf(old) == identity)) {
    return false;
  }
  const AttributeSource attributes(place, Descriptor(model), identity);
  if (!attributes.Readable()) return false;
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
  // The old group's rights are not given to the group the new file has instead, and its members,
  // who count as others now, get no more than they had: others no more than the old group.
  if (!groupKept) {
    mode &= ~mode_t{S_ISGID | S_IRWXG} & ~(S_IRWXO & ~((old.st_mode & S_IRWXG) >> 3));
  }
  // The mode before the ACL, which then sets the group's bits to its mask, as the old file has.
  if (Faulted(faults::Call::kChangeMode) || ::fchmod(fd, mode) != 0) {
    if (!KeptNoWider(fd, mode)) return false;
  }
  return CopyAttributes(fd, attributes, groupKept);
}

Creation GiveNewFileRights(FileHandle file, const Place& place, const std::string& probe) {
  if (!Usable(probe)) return Creation::kFailed;
  // Made as any new file is, so that the umask and the folder's default ACL apply to it, and
  // removed at once: an empty file of a hidden name, for a moment.
  int made;
  do {
    made = ::openat(Descriptor(place.folder.Get()), probe.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (made < 0 && errno == EINTR);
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
  RemoveFile(place, probe);
  ::close(made);
  if (!known || (size < 0 && !noAcl)) return Creation::kFailed;
  const int fd = Descriptor(file);
  if (Faulted(faults::Call::kChangeMode) || ::fchmod(fd, status.st_mode & 07777) != 0) {
    if (!KeptNoWider(fd, status.st_mode & 07777)) return Creation::kFailed;
  }
  if (size >= 0 &&
      (Faulted(faults::Call::kSetAttribute) ||
       ::fsetxattr(fd, kAccessAcl, acl.data(), static_cast<std::size_t>(size), 0) != 0)) {
    return Creation::kFailed;
  }
  return Creation::kCreated;
}

}  // namespace kolvarin::platform

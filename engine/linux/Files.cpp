#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "HostCalls.h"
#include "InjectedFaults.h"
#include "Paths.h"
#include "PlatformFiles.h"

namespace kolvarin::platform {

using faults::Faulted;

namespace {

bool IsFifo(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 && S_ISFIFO(status.st_mode);
}

}  // namespace

// Opened without waiting for a FIFO's other end, then made to block as any file does: reads wait
// in WaitReadable, which a stop can end. Writing a FIFO that has no reader yet fails with ENXIO
// until one comes, so that is waited for here, looking at `stop` now and then.
FileHandle OpenFile(const std::string& path, int flags, const std::atomic<bool>* stop) {
  if (!Usable(path)) return kNoFile;
  faults::PauseBeforeOpening(NameOf(path));
  const int nonBlocking = (flags & O_ACCMODE) == O_RDONLY || stop != nullptr ? O_NONBLOCK : 0;
  int fd;
  while ((fd = ::open(path.c_str(), flags | nonBlocking | O_CLOEXEC, 0666)) < 0) {
    if (errno == EINTR) continue;
    // A device without its driver and a socket say ENXIO too, and fail at once as they do for
    // cp; only a writer of a FIFO with a stop waits for its reader.
    if (errno != ENXIO || stop == nullptr || stop->load() || !IsFifo(path)) return kNoFile;
    const faults::Waiting waiting(stop);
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
  const faults::Waiting waiting(&stop);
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
  faults::PauseBefore(faults::Call::kSlowSync);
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

}  // namespace kolvarin::platform

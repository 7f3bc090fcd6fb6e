#include "TextStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace kolvarin {

namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kEndMarker = '\x1a';

// Drops every CR from [data, data + size) in place; returns the new size.
std::size_t DropCarriageReturns(char* data, std::size_t size) {
  char* out = static_cast<char*>(std::memchr(data, kCarriageReturn, size));
  if (out == nullptr) return size;
  const char* end = data + size;
  // Move the runs between CRs down, a run at a time.
  for (const char* run = out + 1; run < end;) {
    const char* next = static_cast<const char*>(
        std::memchr(run, kCarriageReturn, static_cast<std::size_t>(end - run)));
    const char* runEnd = next != nullptr ? next : end;
    std::memmove(out, run, static_cast<std::size_t>(runEnd - run));
    out += runEnd - run;
    run = runEnd + 1;
  }
  return static_cast<std::size_t>(out - data);
}

}  // namespace

TextStream::TextStream(int fd, Direction direction)
    : fd_(fd),
      noMoreInput_(direction != Direction::kRead),
      writeLimit_(direction == Direction::kWrite ? kBufferSize : 0) {}

TextStream::~TextStream() { Close(); }

std::unique_ptr<TextStream> TextStream::Open(const std::string& path, Direction direction) {
  // An embedded NUL would make the system open a different, shorter path.
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  const int flags = direction == Direction::kRead ? O_RDONLY | O_CLOEXEC
                                                  : O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<TextStream> stream(new (std::nothrow) TextStream(fd, direction));
  if (!stream) ::close(fd);
  return stream;
}

std::unique_ptr<TextStream> TextStream::OpenRead(const std::string& path) {
  return Open(path, Direction::kRead);
}

std::unique_ptr<TextStream> TextStream::OpenWrite(const std::string& path) {
  return Open(path, Direction::kWrite);
}

bool TextStream::Fill() {
  while (!noMoreInput_) {
    ssize_t count;
    do {
      count = ::read(fd_, buffer_, kBufferSize);
    } while (count < 0 && errno == EINTR);
    if (count <= 0) {
      readFailed_ = count < 0;
      noMoreInput_ = true;
      return false;
    }
    std::size_t size = static_cast<std::size_t>(count);
    if (const void* marker = std::memchr(buffer_, kEndMarker, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(marker) - buffer_);
      noMoreInput_ = true;
    }
    size = DropCarriageReturns(buffer_, size);
    if (size > 0) {
      readPos_ = 0;
      readEnd_ = size;
      return true;
    }
  }
  return false;
}

int TextStream::GetString(char* buffer, int n) {
  if (n <= 1) {
    if (n == 1) buffer[0] = '\0';
    return 0;
  }
  const std::size_t wanted = static_cast<std::size_t>(n) - 1;
  std::size_t taken = 0;
  while (taken < wanted && (readPos_ < readEnd_ || Fill())) {
    const char* source = buffer_ + readPos_;
    std::size_t run = std::min(readEnd_ - readPos_, wanted - taken);
    const void* lineFeed = std::memchr(source, '\n', run);
    if (lineFeed != nullptr)
      run = static_cast<std::size_t>(static_cast<const char*>(lineFeed) - source) + 1;
    std::memcpy(buffer + taken, source, run);
    taken += run;
    readPos_ += run;
    if (lineFeed != nullptr) break;
  }
  if (taken == 0) return kNoString;
  buffer[taken] = '\0';
  return static_cast<int>(taken);
}

void TextStream::PutCharSlow(char byte) {
  if (writeLimit_ == 0) return;  // not open for writing
  if (byte == '\n') Store('\r');
  Store(byte);
}

void TextStream::Store(char byte) {
  if (writeEnd_ == kBufferSize) WriteOut();
  buffer_[writeEnd_++] = byte;
}

void TextStream::WriteOut() {
  const char* data = buffer_;
  std::size_t left = writeEnd_;
  writeEnd_ = 0;
  // After a failed write the file is incomplete anyway; later bytes are dropped.
  while (left > 0 && !writeFailed_) {
    const ssize_t count = ::write(fd_, data, left);
    if (count <= 0) {
      if (count < 0 && errno == EINTR) continue;
      writeFailed_ = true;
      break;
    }
    data += count;
    left -= static_cast<std::size_t>(count);
  }
}

bool TextStream::IsSameFileAs(const std::string& path) const {
  struct stat mine {};
  struct stat other {};
  return fd_ >= 0 && !path.empty() && ::fstat(fd_, &mine) == 0 &&
         ::stat(path.c_str(), &other) == 0 && mine.st_dev == other.st_dev &&
         mine.st_ino == other.st_ino;
}

bool TextStream::Flush() {
  if (writeLimit_ != 0) WriteOut();
  return !writeFailed_;
}

void TextStream::Close() {
  if (fd_ < 0) return;
  if (writeLimit_ != 0) WriteOut();
  ::close(fd_);
  fd_ = -1;
  noMoreInput_ = true;
  readPos_ = readEnd_ = 0;
  writeLimit_ = 0;
}

}  // namespace kolvarin

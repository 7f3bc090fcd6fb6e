/*
 * Moves bytes between an open file and a fixed buffer, applying the DOS text rules on the way.
 * When reading, Fill takes a raw block, has ApplyReadRules copy the kept bytes into the delivery
 * buffer, and GetString, like the header's inline calls, consumes them from there. When writing,
 * bytes gather in that same buffer until WriteOut sends them on. Failure and stop flags stay set
 * once raised, so a caller may check them late. Close must come last, and the destructor calls it.
 */
#include "TextStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "EngineSwitches.h"
#include "PlatformFiles.h"
#include "ReadRules.h"

namespace kolvarin {

namespace {

// Stands in when no stop flag is given, so that the waits can dereference stop_ without a null
// test.
const std::atomic<bool> never{false};

}  // namespace

// The direction is kept only as two values: a writer starts with noMoreInput_ set, so Fill returns
// at once, and a reader has writeLimit_ 0, so bytes put to it are dropped. For a writer raw_ is
// merely the end of the block and is never read into.
TextStream::TextStream(platform::FileHandle file, Direction direction,
                       std::unique_ptr<char[]> buffer, std::size_t size)
    : file_(file),
      noMoreInput_(direction != Direction::kRead),
      mayWait_(platform::MayWait(file)),
      stop_(&never),
      bufferSize_(size),
      writeLimit_(direction == Direction::kWrite ? size : 0),
      storage_(std::move(buffer)),
      buffer_(storage_.get()),
      raw_(buffer_ + size + kSlack) {}

TextStream::~TextStream() { Close(); }

std::unique_ptr<TextStream> TextStream::Adopt(platform::FileHandle file, Direction direction) {
  if (file == platform::kNoFile) return nullptr;
  const std::size_t forced = switches::StreamBufferSize();
  const std::size_t size = forced != 0 ? forced : kBufferSize;
  // A reading stream reads into a second block, from which the reading rules copy.
  const std::size_t total = size + kSlack + (direction == Direction::kRead ? size : 0);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[total]());
  std::unique_ptr<TextStream> stream;
  if (buffer) {
    stream.reset(new (std::nothrow) TextStream(file, direction, std::move(buffer), size));
  }
  // No stream took the handle over, so it is closed here; callers of Adopt never have to.
  if (!stream) platform::CloseFile(file);
  return stream;
}

std::unique_ptr<TextStream> TextStream::OpenRead(const std::string& path) {
  auto stream = Adopt(platform::OpenForReading(path), Direction::kRead);
  if (stream) stream->sizeWhenOpened_ = platform::FileSize(stream->file_);
  return stream;
}

std::unique_ptr<TextStream> TextStream::OpenWrite(const std::string& path,
                                                  const std::atomic<bool>* stop) {
  return Adopt(platform::OpenForWriting(path, stop), Direction::kWrite);
}

std::unique_ptr<TextStream> TextStream::WriteTo(platform::FileHandle file) {
  return Adopt(file, Direction::kWrite);
}

void TextStream::StopWhen(const std::atomic<bool>* stop) {
  stop_ = stop != nullptr ? stop : &never;
}

// Called only once the buffer is used up, since it overwrites it. It loops because a block may
// hold nothing but dropped bytes, such as CRs, and an empty result must not pass for the end of
// the data.
bool TextStream::Fill() {
  while (!noMoreInput_) {
    if (mayWait_ && !platform::WaitReadable(file_, *stop_)) {
      StopReading();
      return false;
    }
    const std::ptrdiff_t count = platform::ReadSome(file_, raw_, bufferSize_);
    // With 100 bytes at opening and 60 read when the count comes back 0, 60 < 100 marks the read
    // as failed.
    if (count <= 0) {
      // A file that grew is read to where its reading ends; one that shrank lost what was to come.
      readFailed_ = count < 0 || (sizeWhenOpened_ >= 0 &&
                                  bytesRead_ < static_cast<std::uint64_t>(sizeWhenOpened_));
      noMoreInput_ = true;
      if (count == 0 && watcher_ != nullptr) Report();
      return false;
    }
    bytesRead_ += static_cast<std::uint64_t>(count);
    if (watcher_ != nullptr && !Report()) return false;
    bool ended = false;
    const std::size_t size = ApplyReadRules(raw_, static_cast<std::size_t>(count), buffer_, ended);
    // Bytes kept from before the end mark are still delivered below; only the next Fill finds the
    // input finished.
    if (ended) noMoreInput_ = true;
    if (size > 0) {
      readPos_ = 0;
      readEnd_ = size;
      return true;
    }
  }
  return false;
}

bool TextStream::Report() {
  if (watcher_->GoOn(bytesRead_)) return true;
  StopReading();
  return false;
}

void TextStream::StopReading() {
  stopped_ = true;
  noMoreInput_ = true;
  readPos_ = readEnd_ = 0;
}

std::int64_t TextStream::FileSize() const { return platform::FileSize(file_); }

int TextStream::GetString(char* buffer, int n) {
  if (n <= 1) {
    if (n == 1) buffer[0] = '\0';
    return 0;
  }
  const std::size_t wanted = static_cast<std::size_t>(n) - 1;
  std::size_t taken = 0;
  // Fill runs only while bytes are still wanted, so a string that is already complete never waits
  // for a slow source.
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
  if (writeEnd_ == bufferSize_) WriteOut();
  buffer_[writeEnd_++] = byte;
}

// The buffer counts as empty afterwards even on failure, so Store always has room. A short write
// is carried on: of 100 bytes with 60 taken, the next turn offers the other 40.
void TextStream::WriteOut() {
  const char* data = buffer_;
  std::size_t left = writeEnd_;
  writeEnd_ = 0;
  // After a failed write the file is incomplete anyway; later bytes are dropped.
  while (left > 0 && !writeFailed_) {
    if (mayWait_ && !platform::WaitWritable(file_, *stop_)) {
      stopped_ = writeFailed_ = true;
      break;
    }
    const std::ptrdiff_t count = platform::WriteSome(file_, data, left);
    if (count <= 0) {
      writeFailed_ = true;
      break;
    }
    data += count;
    left -= static_cast<std::size_t>(count);
    written_ += static_cast<std::uint64_t>(count);
  }
  // The file's bytes go on to the disk while the conversion goes on, a stretch at a time, so that
  // the sync at its end does not wait for all of them.
  if (!mayWait_ && written_ - writtenBack_ >= kWriteBackEvery) {
    platform::StartWriteBack(file_, writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
  }
}

bool TextStream::IsSameFileAs(const std::string& path) const {
  return platform::IsSameFile(file_, path);
}

std::span<char> TextStream::RoomFor(std::size_t count) {
  if (writeLimit_ - writeEnd_ < count) WriteOut();
  return Room();
}

bool TextStream::Flush() {
  if (writeLimit_ != 0) WriteOut();
  return !writeFailed_;
}

bool TextStream::Sync() {
  if (!Flush()) return false;
  // The failure is remembered, so a later Close returns false too.
  if (file_ == platform::kNoFile || !platform::SyncFile(file_)) writeFailed_ = true;
  return !writeFailed_;
}

platform::FileHandle TextStream::Abandon() {
  // Without a handle, the later Close in the destructor leaves the file open for its new owner.
  const platform::FileHandle file = std::exchange(file_, platform::kNoFile);
  noMoreInput_ = true;
  readPos_ = readEnd_ = 0;
  writeEnd_ = writeLimit_ = 0;
  return file;
}

bool TextStream::Close() {
  if (file_ == platform::kNoFile) return !writeFailed_;
  if (writeLimit_ != 0) WriteOut();
  // A failed close counts only for a writer, whose bytes may be lost by it.
  if (!platform::CloseFile(file_) && writeLimit_ != 0) writeFailed_ = true;
  file_ = platform::kNoFile;
  noMoreInput_ = true;
  readPos_ = readEnd_ = 0;
  writeLimit_ = 0;
  return !writeFailed_;
}

}  // namespace kolvarin

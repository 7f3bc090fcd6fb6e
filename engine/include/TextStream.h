#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "FileHandles.h"

namespace kolvarin {

// A file read or written under DOS text rules. Reading drops every CR and ends the data at the
// first Ctrl-Z; writing stores LF as CR LF. Bytes are never transcoded. Each stream goes through
// one buffer of kBufferSize bytes: reads take that much at a time, and written bytes reach the
// file when it is full and another byte arrives, on Flush, and on Close.
class TextStream {
 public:
  // System calls are dear. Measured, the converter gains nothing from blocks beyond 64 KiB.
  static constexpr std::size_t kBufferSize = 64 * 1024;
  // Written bytes are handed to the disk's write-back every so often (a regular file or disk).
  static constexpr std::uint64_t kWriteBackEvery = 8 << 20;
  static constexpr int kEndOfData = -1;  // from GetChar
  static constexpr int kNoString = -1;   // from GetString

  // Both return nullptr on failure: empty path, no such file, a directory, a file that cannot be
  // opened, or no memory for the buffer. Neither takes exclusive access.
  // A FIFO is opened without waiting for its other end: OpenWrite waits for a reader until `stop`
  // is set, and reads wait for a writer as StopWhen says.
  static std::unique_ptr<TextStream> OpenRead(const std::string& path);
  static std::unique_ptr<TextStream> OpenWrite(const std::string& path,
                                               const std::atomic<bool>* stop = nullptr);
  // Writes to a file the caller has opened; the stream owns it from now on, also on failure.
  static std::unique_ptr<TextStream> WriteTo(platform::FileHandle file);

  TextStream(const TextStream&) = delete;
  TextStream& operator=(const TextStream&) = delete;
  ~TextStream();

  // Takes at most n - 1 bytes, stopping right after a LF, and stores a NUL after them. Returns the
  // count (NUL is data, so use it), or kNoString when the data ended before any byte was taken; the
  // buffer is then left as it was. With n == 1 it takes nothing and returns 0.
  int GetString(char* buffer, int n);

  // The next byte (0 to 255), or kEndOfData.
  int GetChar() {
    if (readPos_ < readEnd_) return static_cast<unsigned char>(buffer_[readPos_++]);
    return Fill() ? static_cast<unsigned char>(buffer_[readPos_++]) : kEndOfData;
  }

  // True when no further byte can be taken. Reads ahead as needed, consumes nothing.
  bool AtEnd() { return readPos_ == readEnd_ && !Fill(); }

  void PutChar(char byte) {
    if (writeLimit_ - writeEnd_ >= 2) {
      if (byte == '\n') buffer_[writeEnd_++] = '\r';
      buffer_[writeEnd_++] = byte;
      return;
    }
    PutCharSlow(byte);
  }

  // At least `count` bytes of Room() (at most the buffer's size): when fewer are left, what is
  // buffered is first sent on its way to the file, as when the buffer is full; Flush learns
  // whether it got there.
  std::span<char> RoomFor(std::size_t count);

  // Writes out what is buffered. True when every byte handed to this stream has reached the file.
  bool Flush();
  // Flushes, then waits until the file's bytes are on the disk. True when both succeeded.
  bool Sync();

  // Writes out what is buffered and releases the file, once; later calls do nothing. True when
  // every byte written reached the file and the system reported no error on closing it.
  bool Close();
  // Drops what is buffered and hands the file over unclosed, for its owner to throw away.
  platform::FileHandle Abandon();

  // Bulk access to the buffer, for code that handles many bytes at once. Vector code may read or
  // write up to kSlack bytes past the ends of these ranges; those bytes are never delivered or
  // stored. Consume takes bytes from the front of Buffered(); Commit stores bytes written at the
  // front of Room() as they stand, so a LF among them must stand as CR LF already.
  static constexpr std::size_t kSlack = 16;
  std::string_view Buffered() const { return {buffer_ + readPos_, readEnd_ - readPos_}; }
  void Consume(std::size_t count) { readPos_ += count; }
  std::span<char> Room() { return {buffer_ + writeEnd_, writeLimit_ - writeEnd_}; }
  void Commit(std::size_t count) { writeEnd_ += count; }

  // The file the stream has open, for its owner's calls to the file seam; kNoFile once closed.
  platform::FileHandle File() const { return file_; }

  // True when `path` names the very file this stream has open (the same device and inode), under
  // whatever spelling, symbolic link or hard link.
  bool IsSameFileAs(const std::string& path) const;

  // A read error counts as the end of the data, but is remembered here; so does a regular file
  // whose end comes before the size it had when it was opened (it was cut short meanwhile).
  bool ReadFailed() const { return readFailed_; }
  bool WriteFailed() const { return writeFailed_; }

  // Told how far reading has come, in bytes taken from the file, after every read of it (so at
  // least every kBufferSize bytes) and once at the end of the file. Answering false stops the
  // reading as if the data had ended there; Stopped() then says so.
  class Watcher {
   public:
    virtual bool GoOn(std::uint64_t bytesRead) = 0;

   protected:
    ~Watcher() = default;
  };
  static_assert(kBufferSize <= 256 * 1024, "progress is told at least every 256 KiB");
  void Watch(Watcher* watcher) { watcher_ = watcher; }
  // From now on a read that waits for a slow source (a FIFO, a pipe) gives up soon after `stop`
  // is set, as if the data had ended there, and a write that waits for a slow reader gives up as
  // if it had failed; Stopped() then says so. nullptr: they wait.
  void StopWhen(const std::atomic<bool>* stop);
  bool Stopped() const { return stopped_; }
  // The file's size in bytes, or -1 when it has none (a FIFO, a device).
  std::int64_t FileSize() const;

 private:
  enum class Direction { kRead, kWrite };
  TextStream(platform::FileHandle file, Direction direction, std::unique_ptr<char[]> buffer,
             std::size_t size);
  static std::unique_ptr<TextStream> Adopt(platform::FileHandle file, Direction direction);

  bool Fill();    // refills an exhausted read buffer; false at the end of the data
  bool Report();  // tells the watcher; false when it says stop
  void StopReading();
  void PutCharSlow(char byte);
  void Store(char byte);
  void WriteOut();

  platform::FileHandle file_;
  bool noMoreInput_;  // end of file, Ctrl-Z met, read error, or not open for reading
  bool readFailed_ = false;
  bool writeFailed_ = false;
  bool stopped_ = false;
  bool mayWait_;  // reads or writes may wait for the file's other end
  Watcher* watcher_ = nullptr;
  const std::atomic<bool>* stop_;
  std::uint64_t bytesRead_ = 0;
  std::int64_t sizeWhenOpened_ = -1;  // reading a regular file; -1 otherwise
  std::size_t readPos_ = 0;
  std::size_t readEnd_ = 0;
  std::size_t writeEnd_ = 0;
  std::size_t bufferSize_;
  std::size_t writeLimit_ = 0;     // bufferSize_ while open for writing, 0 otherwise
  std::uint64_t written_ = 0;      // bytes this stream wrote to the file
  std::uint64_t writtenBack_ = 0;  // of those, how many it asked the system to write back
  std::unique_ptr<char[]> storage_;
  char* buffer_;  // storage_'s bytes, bufferSize_ and kSlack more for vector code
  char* raw_;     // after them, for reading: the bytes as the file gave them
};

}  // namespace kolvarin

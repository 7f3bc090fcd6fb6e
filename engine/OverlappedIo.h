#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "PlatformFiles.h"

namespace kolvarin {

class TextStream;

// Reads the data's file ahead and writes the output's behind, a block at a time, on a thread of
// its own, while the converter works on the blocks between them: the file system's time then
// overlaps the converter's, on a second core. For as long as it lives it does the two streams'
// file calls, on its thread or, when the converter would otherwise wait, on the converter's; the
// streams take and hand over whole blocks, the same bytes they would have read and written
// themselves. Only regular files and disks are taken over: a pipe, a FIFO or a device keeps
// its own reads and writes, whose waits a stop ends. Both streams outlive it and stay open.
class OverlappedIo {
 public:
  // The converter may hand over this many blocks beyond the one it fills before it waits for
  // their writes, so that a failed write is known to it within two blocks.
  static constexpr std::size_t kBlocksBehind = 2;
  static constexpr std::size_t kBlocksAhead = 4;
  static constexpr std::uint64_t kSmallestOverlapped = 256 * 1024;
  static constexpr std::uint64_t kWriteBackEvery = 8 << 20;

  // Takes over what it can of the two, unless the data is a regular file of less than
  // kSmallestOverlapped bytes; without a thread or memory for it, nothing, and the streams go on
  // alone.
  OverlappedIo(TextStream& data, TextStream& output);
  // Waits for the writes handed over, then gives the streams their files back. A data stream that
  // was not read to its end has nothing more to give: what was read ahead of it is dropped.
  ~OverlappedIo();

  OverlappedIo(const OverlappedIo&) = delete;
  OverlappedIo& operator=(const OverlappedIo&) = delete;

  // For the data stream: the next block as the file gave it, and the count ReadSome returned
  // (positive, 0 at the end of the file, negative for an error; the last block then stays). The
  // block taken before is given back.
  struct Read {
    const char* bytes;
    std::ptrdiff_t count;
  };
  Read TakeRead();

  // For the output stream: hands `count` bytes at `block` over to be written, and returns the
  // block to fill next: an empty one, or one the converter or the thread has just written. Blocks
  // have the stream's slack behind them.
  char* HandOver(char* block, std::size_t count);
  // Returns once every block handed over was written. True when all of them were.
  bool Drain();
  bool WriteFailed() const { return writeFailed_.load(std::memory_order_acquire); }

 private:
  void Start(TextStream* data, TextStream* output);
  void Work();
  void ReadOne(std::unique_lock<std::mutex>& lock);
  void WriteOne(std::unique_lock<std::mutex>& lock);
  void WroteBlock(std::size_t count);
  // What the converter may wait for, asked with the mutex held.
  bool ReadReady() const;
  bool EmptyBlockReady() const;
  bool AllWritten() const;
  // Whether a read or a write may start now, on either side, asked with the mutex held.
  bool CanRead() const;
  bool CanWrite() const;
  void ConverterWaitsFor(std::unique_lock<std::mutex>& lock, bool (OverlappedIo::*ready)() const);
  // Which file calls the converter may do while it waits, the first it tries first.
  enum class Calls { kReadFirst, kWriteFirst, kWriteOnly };
  void ConverterWorksUntil(std::unique_lock<std::mutex>& lock, bool (OverlappedIo::*ready)() const,
                           Calls calls);
  void WakeConverterFor(bool (OverlappedIo::*ready)() const);
  void WakeThread();

  TextStream* data_ = nullptr;
  TextStream* output_ = nullptr;
  platform::FileHandle readFrom_ = platform::kNoFile;
  platform::FileHandle writeTo_ = platform::kNoFile;
  std::size_t readSize_ = 0;

  std::mutex mutex_;
  std::condition_variable threadWakes_;
  std::condition_variable converterWakes_;
  bool threadWaits_ = false;
  bool (OverlappedIo::*converterWaitsFor_)() const = nullptr;
  bool ending_ = false;

  // Reading: a ring of blocks, filled at `readTail_` and taken at `readHead_`. `filled_` counts
  // the filled ones, the one the converter holds among them.
  std::vector<std::unique_ptr<char[]>> readBlocks_;
  std::vector<std::ptrdiff_t> readCounts_;
  std::size_t readHead_ = 0;
  std::size_t readTail_ = 0;
  std::size_t filled_ = 0;
  bool holding_ = false;
  bool reading_ = false;    // a block is being read into the slot at readTail_
  bool readEnded_ = false;  // the last block read was the end of the file, or an error

  // Writing: the blocks handed over, in order, and the empty ones to fill.
  struct Handed {
    char* block;
    std::size_t count;
  };
  std::vector<std::unique_ptr<char[]>> writeBlocks_;
  std::deque<Handed> handed_;
  std::vector<char*> empty_;
  bool writing_ = false;
  std::atomic<bool> writeFailed_{false};
  std::uint64_t written_ = 0;  // the writer's of the moment, as is writtenBack_
  std::uint64_t writtenBack_ = 0;

  std::thread thread_;
};

}  // namespace kolvarin

#include "OverlappedIo.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <system_error>

#include "TestSwitches.h"
#include "TextStream.h"

namespace kolvarin {

namespace {

// Not cleared: only what was read or converted into a block is ever taken from it.
std::unique_ptr<char[]> NewBlock(std::size_t size) {
  return std::unique_ptr<char[]>(new (std::nothrow) char[size]);
}

}  // namespace

OverlappedIo::OverlappedIo(TextStream& data, TextStream& output) {
  // A small file is converted sooner than a thread starts; tests that set the ring overlap
  // everything, whatever its size.
  const std::int64_t size = data.sizeWhenOpened_;
  if (switches::IoRingBlocks() == 0 && size >= 0 &&
      static_cast<std::uint64_t>(size) < kSmallestOverlapped) {
    return;
  }
  // Only files whose reads and writes never wait for another program.
  TextStream* reading =
      data.file_ != platform::kNoFile && !data.noMoreInput_ && !data.mayWait_ ? &data : nullptr;
  TextStream* writing = output.file_ != platform::kNoFile && output.writeLimit_ != 0 &&
                                !output.mayWait_ && !output.WriteFailed()
                            ? &output
                            : nullptr;
  // When it cannot start, the streams are never told of it and its blocks go with it.
  if (reading != nullptr || writing != nullptr) Start(reading, writing);
}

void OverlappedIo::Start(TextStream* data, TextStream* output) {
  const std::size_t forced = switches::IoRingBlocks();
  if (data != nullptr) {
    readSize_ = data->bufferSize_;
    readBlocks_.resize(forced != 0 ? forced : kBlocksAhead);
    readCounts_.resize(readBlocks_.size());
    for (auto& block : readBlocks_) {
      if (!(block = NewBlock(readSize_))) return;
    }
  }
  if (output != nullptr) {
    writeBlocks_.resize(forced != 0 ? forced - 1 : kBlocksBehind);
    for (auto& block : writeBlocks_) {
      if (!(block = NewBlock(output->bufferSize_ + TextStream::kSlack))) return;
      empty_.push_back(block.get());
    }
  }
  // Set before the thread starts, which reads them from then on.
  data_ = data;
  output_ = output;
  if (data != nullptr) readFrom_ = data->file_;
  if (output != nullptr) writeTo_ = output->file_;
  try {
    thread_ = std::thread(&OverlappedIo::Work, this);
  } catch (const std::system_error&) {
    data_ = output_ = nullptr;
    return;
  }
  if (data != nullptr) data->ahead_ = this;
  if (output != nullptr) output->behind_ = this;
}

OverlappedIo::~OverlappedIo() {
  if (!thread_.joinable()) return;
  if (output_ != nullptr) {
    const bool written = Drain();
    // The bytes not yet handed over go back to the stream's own buffer, with the stream.
    char* const own = output_->storage_.get();
    if (output_->buffer_ != own) {
      std::memcpy(own, output_->buffer_, output_->writeEnd_);
      output_->buffer_ = own;
    }
    if (!written) output_->writeFailed_ = true;
    output_->behind_ = nullptr;
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    WakeThread();
  }
  thread_.join();
  if (data_ != nullptr) {
    // The file has been read past what the stream delivered.
    data_->noMoreInput_ = true;
    data_->ahead_ = nullptr;
  }
}

// Each side is woken only when it waits and what it waits for has come, so that a block handed
// from one side to the other seldom costs a system call.
void OverlappedIo::WakeThread() {
  if (!threadWaits_) return;
  threadWaits_ = false;
  threadWakes_.notify_one();
}

void OverlappedIo::WakeConverterFor(bool (OverlappedIo::*ready)() const) {
  if (converterWaitsFor_ != ready || !(this->*ready)()) return;
  converterWaitsFor_ = nullptr;
  converterWakes_.notify_one();
}

void OverlappedIo::ConverterWaitsFor(std::unique_lock<std::mutex>& lock,
                                     bool (OverlappedIo::*ready)() const) {
  while (!(this->*ready)()) {
    converterWaitsFor_ = ready;
    converterWakes_.wait(lock);
  }
  converterWaitsFor_ = nullptr;
}

// The converter sleeps only when the thread is already doing the one call that would end the wait:
// otherwise it does that call itself, or the other side's, so that the two cores share the file
// calls as the files' speeds and the converter's allow, and a data block is often read on the
// core that converts it.
void OverlappedIo::ConverterWorksUntil(std::unique_lock<std::mutex>& lock,
                                       bool (OverlappedIo::*ready)() const, Calls calls) {
  while (!(this->*ready)()) {
    if (calls == Calls::kReadFirst && CanRead()) {
      ReadOne(lock);
    } else if (CanWrite()) {
      WriteOne(lock);
    } else if (calls == Calls::kWriteFirst && CanRead()) {
      ReadOne(lock);
    } else {
      ConverterWaitsFor(lock, ready);
    }
  }
}

bool OverlappedIo::ReadReady() const { return filled_ > 0; }
bool OverlappedIo::EmptyBlockReady() const { return !empty_.empty(); }
bool OverlappedIo::AllWritten() const { return handed_.empty() && !writing_; }

void OverlappedIo::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  bool readNext = true;  // turn and turn about, so that neither side of the converter starves
  for (;;) {
    const bool canRead = CanRead() && !ending_;
    const bool canWrite = CanWrite();
    if (canRead && (readNext || !canWrite)) {
      ReadOne(lock);
      readNext = false;
    } else if (canWrite) {
      WriteOne(lock);
      readNext = true;
    } else if (ending_) {
      return;
    } else {
      threadWaits_ = true;
      threadWakes_.wait(lock);
    }
  }
}

// One read and one write at a time, whichever side does them, so that both files are read and
// written in order.
bool OverlappedIo::CanRead() const {
  return data_ != nullptr && !reading_ && !readEnded_ && filled_ < readBlocks_.size();
}
bool OverlappedIo::CanWrite() const { return !handed_.empty() && !writing_; }

// The ring's slot at its tail is neither filled nor held, so it is the reader's alone until it is
// counted as filled.
void OverlappedIo::ReadOne(std::unique_lock<std::mutex>& lock) {
  const std::size_t slot = readTail_;
  char* const block = readBlocks_[slot].get();
  reading_ = true;
  lock.unlock();
  const std::ptrdiff_t count = platform::ReadSome(readFrom_, block, readSize_);
  lock.lock();
  reading_ = false;
  readCounts_[slot] = count;
  readTail_ = (slot + 1) % readBlocks_.size();
  ++filled_;
  if (count <= 0) readEnded_ = true;
  WakeConverterFor(&OverlappedIo::ReadReady);
  WakeThread();
}

void OverlappedIo::WriteOne(std::unique_lock<std::mutex>& lock) {
  const Handed handed = handed_.front();
  handed_.pop_front();
  writing_ = true;
  // After a failed write the file is incomplete anyway; later blocks are dropped.
  const bool dropped = writeFailed_.load(std::memory_order_relaxed);
  lock.unlock();
  bool written = true;
  const char* bytes = handed.block;
  for (std::size_t left = handed.count; left > 0 && !dropped;) {
    const std::ptrdiff_t count = platform::WriteSome(writeTo_, bytes, left);
    if (count <= 0) {
      written = false;
      break;
    }
    bytes += count;
    left -= static_cast<std::size_t>(count);
  }
  if (written) WroteBlock(handed.count);
  lock.lock();
  if (!written) writeFailed_.store(true, std::memory_order_release);
  writing_ = false;
  empty_.push_back(handed.block);
  WakeConverterFor(&OverlappedIo::EmptyBlockReady);
  WakeConverterFor(&OverlappedIo::AllWritten);
  WakeThread();
}

// The file's bytes go on to the disk while the converter goes on, a stretch at a time, so that the
// sync at the end of a conversion does not wait for all of them. Offsets count from where the
// output was when it was taken over, its start for the converter; a wrong one only wastes the hint.
void OverlappedIo::WroteBlock(std::size_t count) {
  written_ += count;
  if (written_ - writtenBack_ >= kWriteBackEvery) {
    platform::StartWriteBack(writeTo_, writtenBack_, written_ - writtenBack_);
    writtenBack_ = written_;
  }
}

OverlappedIo::Read OverlappedIo::TakeRead() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (holding_) {
    if (readCounts_[readHead_] <= 0) return {readBlocks_[readHead_].get(), readCounts_[readHead_]};
    readHead_ = (readHead_ + 1) % readBlocks_.size();
    --filled_;
    holding_ = false;
    WakeThread();
  }
  ConverterWorksUntil(lock, &OverlappedIo::ReadReady, Calls::kReadFirst);
  holding_ = true;
  return {readBlocks_[readHead_].get(), readCounts_[readHead_]};
}

char* OverlappedIo::HandOver(char* block, std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  handed_.push_back({block, count});
  WakeThread();
  ConverterWorksUntil(lock, &OverlappedIo::EmptyBlockReady, Calls::kWriteFirst);
  char* const next = empty_.back();
  empty_.pop_back();
  return next;
}

bool OverlappedIo::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  ConverterWorksUntil(lock, &OverlappedIo::AllWritten, Calls::kWriteOnly);
  return !writeFailed_.load(std::memory_order_relaxed);
}

}  // namespace kolvarin

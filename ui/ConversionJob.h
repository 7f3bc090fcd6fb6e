#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "ConvertRecords.h"
#include "SafeOutput.h"
#include "TextStream.h"

namespace kolvarin {

// How a conversion job ended.
struct JobOutcome {
  bool ran = false;  // false: refused, since another job was running
  ConvertStatus status = kConvertStopped;
  bool saved = false;  // the output holds the whole new conversion
};

// One conversion on a worker thread of its own: ConvertRecords, then the output's commit (flush,
// sync, rename) or discard. Between Start and Join the worker alone touches the three files; the
// caller's thread sees only the progress and the end, and asks to stop, all through atomics. The
// streams and the output belong to the caller and must outlive the job.
class ConversionJob {
 public:
  ConversionJob(TextStream& data, SafeOutput& output, TextStream& definition, char separator);
  ~ConversionJob();  // stops a job still running and waits for it
  ConversionJob(const ConversionJob&) = delete;
  ConversionJob& operator=(const ConversionJob&) = delete;

  // Starts the worker, once; false, doing nothing, while another job of this process runs.
  bool Start();
  // Asks the worker to stop: it does within a buffer, or soon after, when a read waits.
  void RequestStop() { stop_.store(true, std::memory_order_relaxed); }
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  std::uint64_t BytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
  std::int64_t TotalBytes() const { return totalBytes_; }  // -1: the data has no size
  // Waits for the worker and tells how it went.
  JobOutcome Join();

 private:
  class Progress : public TextStream::Watcher {
   public:
    explicit Progress(ConversionJob& job) : job_(job) {}
    bool GoOn(std::uint64_t bytesRead) override;

   private:
    ConversionJob& job_;
  };

  void Run();

  TextStream& data_;
  SafeOutput& output_;
  TextStream& definition_;
  char separator_;
  std::int64_t totalBytes_;
  bool started_ = false;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::uint64_t> bytesRead_{0};
  JobOutcome outcome_;  // written by the worker before `finished_`
  std::thread worker_;
};

}  // namespace kolvarin

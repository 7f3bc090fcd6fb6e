#include "ConversionJob.h"

namespace kolvarin {

namespace {
// One conversion at a time in the whole program, whatever the windows let through.
std::atomic<bool> jobRunning{false};
}  // namespace

bool ConversionJob::Progress::GoOn(std::uint64_t bytesRead) {
  job_.bytesRead_.store(bytesRead, std::memory_order_relaxed);
  return !job_.stop_.load(std::memory_order_relaxed);
}

ConversionJob::ConversionJob(TextStream& data, SafeOutput& output, TextStream& definition,
                             char separator)
    : data_(data),
      output_(output),
      definition_(definition),
      separator_(separator),
      totalBytes_(data.FileSize()) {}

ConversionJob::~ConversionJob() {
  RequestStop();
  Join();
}

bool ConversionJob::Start() {
  if (started_ || jobRunning.exchange(true)) return false;
  started_ = true;
  try {
    worker_ = std::thread([this] { Run(); });
  } catch (...) {
    jobRunning.store(false);  // no thread to be had: the error box says so, and the next may run
    throw;
  }
  return true;
}

void ConversionJob::Run() {
  Progress progress(*this);
  data_.Watch(&progress);
  data_.StopWhen(&stop_);
  JobOutcome outcome{true, kConvertWriteFailed, false};
  // An output that failed before its first byte would be converted in vain.
  if (output_.Usable())
    outcome.status = ConvertRecords(data_, output_.Stream(), definition_, separator_);
  // Only a whole output takes the old one's place; after a failure the old one stays.
  if (outcome.status == kConvertSucceeded) {
    outcome.saved = output_.Commit();
  } else {
    output_.Discard();
  }
  data_.Watch(nullptr);
  data_.StopWhen(nullptr);
  outcome_ = outcome;
  finished_.store(true, std::memory_order_release);
}

JobOutcome ConversionJob::Join() {
  if (!worker_.joinable()) return outcome_;
  worker_.join();
  jobRunning.store(false);
  return outcome_;
}

}  // namespace kolvarin

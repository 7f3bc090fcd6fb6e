#include "Job.h"

#include <utility>

#include "WorkerThread.h"

namespace kolvarin {

void JobControl::Tell() {
  const std::lock_guard lock(newsLock_);
  if (listener_) listener_();
}

bool JobControl::PassPointOfNoReturn() {
  int open = kOpen;
  const bool passed = gate_.compare_exchange_strong(open, kPassed) || open == kPassed;
  Tell();
  return passed;
}

std::shared_ptr<Job> Job::Start(Work work, std::function<void()> listener) {
  std::shared_ptr<Job> job(new Job);
  job->work_ = std::move(work);
  job->listener_ = std::move(listener);
  running.fetch_add(1);
  try {
    // No one joins it: the window's thread never has to wait for it; it holds the job while it
    // runs.
    StartWorkerThread([job] { job->Run(); });
  } catch (...) {
    running.fetch_sub(1);
    throw;
  }
  return job;
}

void Job::Run() {
  work_(*this);
  // What the work held goes with it, before anyone hears that it has ended.
  work_ = nullptr;
  finished_.store(true, std::memory_order_release);
  Tell();
  // Counted until its end is told, so that whoever sees no job running has heard of it.
  {
    const std::lock_guard lock(endLock_);
    running.fetch_sub(1);
    told_ = true;
  }
  ended_.notify_all();
}

void Job::StopListening() {
  const std::lock_guard lock(newsLock_);
  listener_ = nullptr;
}

bool Job::WaitFor(std::chrono::milliseconds time) {
  std::unique_lock lock(endLock_);
  return ended_.wait_for(lock, time, [this] { return told_; });
}

bool Job::RequestStop() {
  int open = kOpen;
  if (gate_.compare_exchange_strong(open, kStopAsked)) {
    stop_.store(true);
    return true;
  }
  return open == kStopAsked;
}

}  // namespace kolvarin

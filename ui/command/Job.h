#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace kolvarin {

// Where a job is, for the progress window to say.
enum class JobStage { kOpening, kConverting, kSaving, kClosing };

// What a job's work sees of its job: whether it is asked to stop, and where it reports how far it
// has come. Everything here crosses between the threads through atomics.
class JobControl {
 public:
  // For the streams' waits, which look at it now and then.
  const std::atomic<bool>& StopFlag() const { return stop_; }
  bool StopAsked() const { return stop_.load(std::memory_order_relaxed); }

  void Enter(JobStage stage) {
    stage_.store(stage, std::memory_order_relaxed);
    Tell();
  }
  void Report(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
  void SetTotal(std::int64_t total) { total_.store(total, std::memory_order_relaxed); }

  // Right before the step that cannot be undone: true, refusing every stop from now on, or false
  // when a stop came first.
  bool PassPointOfNoReturn();

 protected:
  // Tells whoever listens that there is news: a new stage, the point of no return, the end.
  void Tell();
  // Who listens, from any thread; empty: no one. Set and cleared under the lock, so that no one
  // is told after they stopped listening.
  std::mutex newsLock_;
  std::function<void()> listener_;

  enum Gate { kOpen, kStopAsked, kPassed };
  std::atomic<int> gate_{kOpen};
  std::atomic<bool> stop_{false};
  std::atomic<JobStage> stage_{JobStage::kOpening};
  std::atomic<std::uint64_t> done_{0};
  std::atomic<std::int64_t> total_{0};
};

// Some work on a worker thread of its own, which the window's thread watches and may ask to stop,
// but never waits on unless it chooses to. A job that will not end (a call that cannot be
// interrupted) can be left behind: its work then owns whatever it touches, and the thread ends
// with it, or with the process.
class Job : public JobControl {
 public:
  using Work = std::function<void(JobControl&)>;

  // Throws std::system_error when no thread can be had. `listener`, when given, is told of the
  // job's news on the job's thread until StopListening.
  static std::shared_ptr<Job> Start(Work work, std::function<void()> listener = nullptr);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits at most that long for the end, and for its news to have been told; true once both have.
  bool WaitFor(std::chrono::milliseconds time);

  // Returns once no listener call runs, and none comes from now on.
  void StopListening();

  // Asks the work to stop; false when it has passed its point of no return and runs to its end.
  bool RequestStop();
  bool PastPointOfNoReturn() const { return gate_.load() == kPassed; }
  JobStage Stage() const { return stage_.load(std::memory_order_relaxed); }
  std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
  std::int64_t Total() const { return total_.load(std::memory_order_relaxed); }  // -1: no size

  // Jobs whose end has not yet been told, left behind ones included.
  static int Running() { return running.load(); }

 private:
  Job() = default;
  void Run();

  Work work_;
  std::atomic<bool> finished_{false};
  std::mutex endLock_;
  bool told_ = false;  // its end told and no longer counted, under the lock
  std::condition_variable ended_;
  static inline std::atomic<int> running{0};
};

}  // namespace kolvarin

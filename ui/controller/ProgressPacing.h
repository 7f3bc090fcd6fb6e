#pragma once

#include <chrono>
#include <functional>

namespace kolvarin {

// When the window shows a running job's progress: once the job has run 500 ms, and from then on
// for at least 400 ms, with its figures changed at most every 250 ms. Meanwhile the window looks
// at the job every 20 ms, handling its events in between.
class ProgressPacing {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  static constexpr std::chrono::milliseconds kShowProgressAfter{500};
  static constexpr std::chrono::milliseconds kLookEvery{20};
  // Its figures change at most this often, so that they can be read.
  static constexpr std::chrono::milliseconds kUpdateEvery{250};
  // Once shown it stays up at least this long, so that it never flashes.
  static constexpr std::chrono::milliseconds kShowAtLeast{400};

  explicit ProgressPacing(Clock clock);

  bool TimeToShowProgress() const { return clock_() - started_ >= kShowProgressAfter; }

 private:
  Clock clock_;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace kolvarin

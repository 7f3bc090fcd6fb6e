#pragma once

#include <chrono>

namespace kolvarin {

// When the window shows a running job's progress: once the job has run 500 ms, and from then on
// for at least 400 ms, with its figures changed at most every 250 ms, a stop told at once.
// Meanwhile the window looks at the job every 20 ms, handling its events in between.
class ProgressPacing {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::milliseconds kShowProgressAfter{500};
  static constexpr std::chrono::milliseconds kLookEvery{20};
  // Its figures change at most this often, so that they can be read.
  static constexpr std::chrono::milliseconds kUpdateEvery{250};
  // Once shown it stays up at least this long, so that it never flashes.
  static constexpr std::chrono::milliseconds kShowAtLeast{400};

  explicit ProgressPacing(TimePoint jobStarted) : started_(jobStarted) {}

  // True once, when the progress window is to open.
  bool TimeToOpen(TimePoint now);
  // Whether the figures are to change now: at once when the window has opened or there is news
  // (a stop asked), else once kUpdateEvery has passed since they last did.
  bool TimeToUpdate(TimePoint now, bool news);
  // Whether the window, if it opened, has been up long enough for the job's end to close it.
  bool ShownLongEnough(TimePoint now) const { return !opened_ || now - openedAt_ >= kShowAtLeast; }

 private:
  TimePoint started_;
  bool opened_ = false;
  TimePoint openedAt_{};
  bool updated_ = false;
  TimePoint updatedAt_{};
};

}  // namespace kolvarin

#pragma once

#include <chrono>

namespace kolvarin {

// When a conversion that runs on the window's own thread lets the window breathe: it handles the
// events that have come in at most every 50 ms, and shows its progress once it has run 500 ms.
class ProgressPacing {
 public:
  static constexpr std::chrono::milliseconds kShowProgressAfter{500};
  static constexpr std::chrono::milliseconds kHandleEventsEvery{50};

  ProgressPacing();

  // True, and counting again from now, when it is time to handle events.
  bool TimeToHandleEvents();
  bool TimeToShowProgress() const;

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point started_;
  Clock::time_point handled_;
};

}  // namespace kolvarin

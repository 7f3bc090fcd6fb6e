/*
 * Times a conversion from construction on the steady clock.
 */
#include "ProgressPacing.h"

namespace kolvarin {

ProgressPacing::ProgressPacing() : started_(Clock::now()), handled_(started_) {}

bool ProgressPacing::TimeToHandleEvents() {
  const Clock::time_point now = Clock::now();
  if (now - handled_ < kHandleEventsEvery) return false;
  // Counts from this call: one at 180 ms makes the next due at 230.
  handled_ = now;
  return true;
}

bool ProgressPacing::TimeToShowProgress() const {
  return Clock::now() - started_ >= kShowProgressAfter;
}

}  // namespace kolvarin

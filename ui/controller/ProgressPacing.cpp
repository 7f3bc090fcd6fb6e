/*
 * Two latches turn repeated polls into window actions: no update passes before TimeToOpen has
 * returned true, and the first one after it passes at once.
 */
#include "ProgressPacing.h"

namespace kolvarin {

bool ProgressPacing::TimeToOpen(TimePoint now) {
  if (opened_ || now - started_ < kShowProgressAfter) return false;
  opened_ = true;
  openedAt_ = now;
  return true;
}

bool ProgressPacing::TimeToUpdate(TimePoint now, bool news) {
  if (!opened_) return false;
  if (updated_ && !news && now - updatedAt_ < kUpdateEvery) return false;
  updated_ = true;
  updatedAt_ = now;
  return true;
}

}  // namespace kolvarin

// When the progress window opens, how often its figures change, and how long it stays up, on
// time points of the test's own.
#include <chrono>

#include <gtest/gtest.h>

#include "ProgressPacing.h"

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using TimePoint = ProgressPacing::TimePoint;

TimePoint At(int ms) { return TimePoint{} + milliseconds(ms); }

TEST(ProgressPacingTest, OpensOnceAfterHalfASecondAndStaysUpAtLeastFourTenths) {
  ProgressPacing pacing(At(0));
  EXPECT_TRUE(pacing.ShownLongEnough(At(0)));  // never opened: nothing to wait for
  EXPECT_FALSE(pacing.TimeToOpen(At(499)));
  EXPECT_FALSE(pacing.TimeToUpdate(At(499), true));  // nothing to update before it opens
  EXPECT_TRUE(pacing.TimeToOpen(At(500)));
  EXPECT_FALSE(pacing.TimeToOpen(At(520)));
  EXPECT_FALSE(pacing.ShownLongEnough(At(899)));
  EXPECT_TRUE(pacing.ShownLongEnough(At(900)));
}

TEST(ProgressPacingTest, FiguresChangeAtOnceThenEveryQuarterSecondAndOnNewsAtOnce) {
  ProgressPacing pacing(At(1000));
  ASSERT_TRUE(pacing.TimeToOpen(At(1510)));
  struct Step {
    int ms;
    bool news;
    bool update;
  };
  const Step steps[] = {
      {1510, false, true},  // the window's first figures
      {1530, false, false}, {1759, false, false}, {1760, false, true},
      {1780, true, true},  // a stop asked: told at once
      {1800, false, false}, {2029, false, false}, {2030, false, true},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(pacing.TimeToUpdate(At(step.ms), step.news), step.update) << step.ms << " ms";
  }
}

}  // namespace
}  // namespace kolvarin

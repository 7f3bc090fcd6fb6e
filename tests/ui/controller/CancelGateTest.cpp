// The progress window's Cancel, Escape and close box, whichever toolkit draws it.
#include <gtest/gtest.h>

#include "CancelGate.h"

namespace kolvarin {
namespace {

TEST(CancelGateTest, AStopHoldsAndNoneIsTakenWhileTheOutputIsPutInPlace) {
  CancelGate gate;
  EXPECT_TRUE(gate.CancelEnabled());
  gate.SetCancellable(false);  // saving
  EXPECT_FALSE(gate.CancelEnabled());
  EXPECT_FALSE(gate.Ask());
  EXPECT_FALSE(gate.StopAsked());

  gate.SetCancellable(true);
  EXPECT_TRUE(gate.Ask());
  EXPECT_TRUE(gate.StopAsked());
  EXPECT_FALSE(gate.CancelEnabled());  // asked once is enough
  gate.SetCancellable(false);
  gate.SetCancellable(true);
  EXPECT_TRUE(gate.StopAsked());
  EXPECT_FALSE(gate.CancelEnabled());
}

}  // namespace
}  // namespace kolvarin

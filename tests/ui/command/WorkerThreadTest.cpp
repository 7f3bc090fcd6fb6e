// Every job started runs: a thread that never ran its body left the window waiting for ever.
#include <atomic>
#include <chrono>
#include <memory>

#include <gtest/gtest.h>

#include "Job.h"

namespace kolvarin {
namespace {

TEST(WorkerThreadTest, EveryJobStartedRunsToItsEnd) {
  // Thousands in a row, as a long session's presses start them, each started while the one
  // before it is still ending. A minute each: no busy machine takes that long to start a thread.
  constexpr int kJobs = 2000;
  for (int i = 0; i < kJobs; ++i) {
    const auto ran = std::make_shared<std::atomic<bool>>(false);
    const auto job = Job::Start([ran](JobControl&) { ran->store(true); });
    ASSERT_TRUE(job->WaitFor(std::chrono::minutes(1)))
        << "job " << i + 1 << " of " << kJobs << " did not end; its work "
        << (ran->load() ? "ran" : "never ran");
    EXPECT_TRUE(ran->load());
  }
  EXPECT_EQ(Job::Running(), 0);
}

}  // namespace
}  // namespace kolvarin

#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Job.h"
#include "ProgressDisplay.h"

namespace kolvarin {

// An amount of bytes as a user reads it: "512 バイト", "356 KB", "1.2 GB" (1 KB = 1024 bytes, as
// the desktop's file windows count).
std::string AmountText(std::uint64_t bytes);
// "残り 約 1 分 20 秒", "残り 約 45 秒", "残り 約 2 時間 5 分".
std::string TimeLeftText(std::chrono::seconds left);

// Turns a job's figures into the window's texts. The time left is told once the rate has settled,
// 2 s after the conversion began.
class ProgressText {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds kSteadyAfter{2};

  ProgressDisplay Describe(JobStage stage, bool stopping, bool pastPointOfNoReturn,
                           std::uint64_t done, std::int64_t total, TimePoint now);

 private:
  std::optional<TimePoint> convertingSince_;
  std::uint64_t doneWhenConvertingBegan_ = 0;
};

}  // namespace kolvarin

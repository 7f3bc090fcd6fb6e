/*
 * Turns a job's stage and byte counts into the texts and bar position of its progress window.
 * Describe picks the stage text and whether Cancel is offered, then adds the amounts and, while
 * converting, an estimate of the time left. That estimate rests on a starting point kept between
 * calls and never reset, so each job needs a ProgressText of its own.
 */
#include "ProgressText.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "FormDesign.h"

namespace kolvarin {

std::string AmountText(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " バイト";
  static constexpr std::array<const char*, 5> kUnits{"KB", "MB", "GB", "TB", "PB"};
  std::size_t unit = 0;
  std::uint64_t scale = 1024;
  while (unit + 1 < kUnits.size() && bytes / scale >= 1024) {
    scale *= 1024;
    ++unit;
  }
  // Cut, not rounded, so that the amount read never looks larger than it is.
  char text[32];
  const std::uint64_t tenths = bytes * 10 / scale;  // no overflow below 1.6 EB
  // Below ten units one decimal is kept: 1536 bytes give 15 tenths, "1.5 KB", while 10240 give 100
  // and read "10 KB".
  if (tenths < 100) {
    std::snprintf(text, sizeof text, "%llu.%llu %s", static_cast<unsigned long long>(tenths / 10),
                  static_cast<unsigned long long>(tenths % 10), kUnits[unit]);
  } else {
    std::snprintf(text, sizeof text, "%llu %s", static_cast<unsigned long long>(bytes / scale),
                  kUnits[unit]);
  }
  return text;
}

std::string TimeLeftText(std::chrono::seconds left) {
  const long long seconds = std::max<long long>(left.count(), 1);
  char text[64];
  if (seconds < 60) {
    std::snprintf(text, sizeof text, "残り 約 %lld 秒", seconds);
  } else if (seconds < 3600) {
    std::snprintf(text, sizeof text, "残り 約 %lld 分 %lld 秒", seconds / 60, seconds % 60);
  } else {
    std::snprintf(text, sizeof text, "残り 約 %lld 時間 %lld 分", seconds / 3600,
                  seconds % 3600 / 60);
  }
  return text;
}

ProgressDisplay ProgressText::Describe(JobStage stage, bool stopping, bool pastPointOfNoReturn,
                                       std::uint64_t done, std::int64_t total, TimePoint now) {
  ProgressDisplay display;
  display.cancellable = !stopping && !pastPointOfNoReturn;
  switch (stage) {
    case JobStage::kOpening:
      display.stage = progress_window::kOpening;
      break;
    case JobStage::kConverting:
      display.stage = progress_window::kConverting;
      break;
    case JobStage::kSaving:
      display.stage = progress_window::kSaving;
      break;
    case JobStage::kClosing:
      // The files' close, a discarded output's included, cannot be stopped.
      display.stage = progress_window::kClosing;
      display.cancellable = false;
      return display;
  }
  if (stopping) display.stage = progress_window::kStopping;
  if (stage == JobStage::kOpening) return display;

  const auto whole = static_cast<std::uint64_t>(std::max<std::int64_t>(total, 0));
  // A total of 0 or below leaves -1, which also avoids dividing by zero; an amount beyond the
  // total is held at 1000. 3000 of 8000 bytes give 375.
  if (total > 0) display.permille = static_cast<int>(std::min(done, whole) * 1000 / whole);
  display.figures = AmountText(done);
  if (total >= 0) display.figures += " / " + AmountText(whole);

  if (stage != JobStage::kConverting || stopping) return display;
  // The first unstopped call in the converting stage sets the base, so time spent opening does not
  // distort the rate.
  if (!convertingSince_) {
    convertingSince_ = now;
    doneWhenConvertingBegan_ = done;
  }
  const auto elapsed = now - *convertingSince_;
  const std::uint64_t gained = done - std::min(done, doneWhenConvertingBegan_);
  // Without a gain the rate would be zero and could not be divided by; done below whole keeps the
  // unsigned difference from wrapping.
  if (total > 0 && elapsed >= kSteadyAfter && gained > 0 && done < whole) {
    const double perSecond =
        static_cast<double>(gained) / std::chrono::duration<double>(elapsed).count();
    // Nearly a full second is added so that the cut rounds up: 9.6 s becomes 10.
    const auto left = static_cast<long long>(static_cast<double>(whole - done) / perSecond + 0.999);
    display.figures += "  " + TimeLeftText(std::chrono::seconds(left));
  }
  return display;
}

}  // namespace kolvarin

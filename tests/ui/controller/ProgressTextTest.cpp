// What the progress window says, over amounts and rates, with a clock the test sets.
#include "ProgressText.h"

#include <chrono>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using TimePoint = ProgressText::TimePoint;

// Units step by 1024, although the window labels them KB, MB and GB.
constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = kKiB * 1024;
constexpr std::uint64_t kGiB = kMiB * 1024;

}  // namespace

// GoogleTest finds this by argument-dependent lookup, which does not search an unnamed namespace.
// That is why the unnamed namespace is closed before it and opened again after it.
void PrintTo(const ProgressDisplay& display, std::ostream* out) {
  *out << "{" << display.stage << ", \"" << display.figures << "\", " << display.permille << ", "
       << (display.cancellable ? "cancellable" : "not cancellable") << "}";
}

namespace {

// Below ten units one decimal is shown, from ten on none, and the rest is cut. 9 KiB and 1000
// bytes is about 9.98 KB and reads "9.9 KB"; 12.5 MB reads "12 MB". A unit lasts up to 1023 and
// changes at 1024.
TEST(ProgressTextTest, AmountsInTheUnitsAUserReads) {
  const struct {
    std::uint64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 バイト"},
      {1023, "1023 バイト"},
      {1024, "1.0 KB"},
      {kKiB * 356, "356 KB"},
      {kKiB * 9 + 1000, "9.9 KB"},  // cut, never rounded up
      {kKiB * 1023, "1023 KB"},
      {kMiB, "1.0 MB"},
      {kMiB * 12 + kMiB / 2, "12 MB"},
      {kGiB + kGiB / 4, "1.2 GB"},
      {kGiB * 2, "2.0 GB"},
      {kGiB * 1024 * 3, "3.0 TB"},
  };
  for (const auto& c : cases) EXPECT_EQ(AmountText(c.bytes), c.text) << c.bytes;
}

// Nothing left still reads as one second, and hours leave out the seconds: 7530 s is 2 h 5 min 30
// s and shows as 2 hours 5 minutes.
TEST(ProgressTextTest, TimeLeftInSecondsMinutesAndHours) {
  EXPECT_EQ(TimeLeftText(seconds(0)), "残り 約 1 秒");
  EXPECT_EQ(TimeLeftText(seconds(45)), "残り 約 45 秒");
  EXPECT_EQ(TimeLeftText(seconds(80)), "残り 約 1 分 20 秒");
  EXPECT_EQ(TimeLeftText(seconds(3599)), "残り 約 59 分 59 秒");
  EXPECT_EQ(TimeLeftText(seconds(2 * 3600 + 5 * 60 + 30)), "残り 約 2 時間 5 分");
}

TEST(ProgressTextTest, WhatTheWindowSaysAtEachStage) {
  const TimePoint start{};
  // Signed, because a total of -1 stands for a source whose size is not known.
  const std::int64_t total = 2 * kGiB;
  struct Case {
    const char* name;
    JobStage stage;
    // `stopping` says a stop has been asked for; `past` says the save has gone beyond the point
    // where one could be taken. Either one makes the display not cancellable.
    bool stopping, past;
    std::uint64_t done;
    std::int64_t total;
    milliseconds at;  // after the conversion's first look
    ProgressDisplay display;
  };
  // The time left comes from the average rate. 1 GiB in 4 s leaves 1 GiB, hence 4 s. 3 MiB in 2 s
  // is 1.5 MiB/s, so the other 2045 MiB need 1363.3 s, shown rounded up as 22 min 44 s. The share
  // is cut: 3 of 2048 MiB is 1.46 permille and gives 1.
  const Case cases[] = {
      {"opening",
       JobStage::kOpening,
       false,
       false,
       0,
       0,
       milliseconds(0),
       {"ファイルを開いています…", "", -1, true}},
      {"under two seconds: no time left yet",
       JobStage::kConverting,
       false,
       false,
       kGiB / 2,
       total,
       milliseconds(1900),
       {"変換しています…", "512 MB / 2.0 GB", 250, true}},
      {"steady: the time left",
       JobStage::kConverting,
       false,
       false,
       kGiB,
       total,
       milliseconds(4000),
       {"変換しています…", "1.0 GB / 2.0 GB  残り 約 4 秒", 500, true}},
      {"minutes",
       JobStage::kConverting,
       false,
       false,
       3 * kMiB,
       total,
       milliseconds(2000),
       {"変換しています…", "3.0 MB / 2.0 GB  残り 約 22 分 44 秒", 1, true}},
      {"no total: the amount and a busy bar",
       JobStage::kConverting,
       false,
       false,
       356 * kKiB,
       -1,
       milliseconds(5000),
       {"変換しています…", "356 KB", -1, true}},
      {"stopping",
       JobStage::kConverting,
       true,
       false,
       kGiB,
       total,
       milliseconds(4000),
       {"中止しています…", "1.0 GB / 2.0 GB", 500, false}},
      {"saving, before the point of no return",
       JobStage::kSaving,
       false,
       false,
       2 * kGiB,
       total,
       milliseconds(9000),
       {"保存しています…", "2.0 GB / 2.0 GB", 1000, true}},
      {"saving, past it",
       JobStage::kSaving,
       false,
       true,
       2 * kGiB,
       total,
       milliseconds(9000),
       {"保存しています…", "2.0 GB / 2.0 GB", 1000, false}},
      {"closing the files after a stop: a busy bar, and nothing to stop",
       JobStage::kClosing,
       true,
       false,
       kGiB,
       total,
       milliseconds(9000),
       {"ファイルを閉じています…", "", -1, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, since Describe remembers when the conversion was first looked
    // at.
    ProgressText text;
    // The conversion's first look, with nothing read yet, starts the rate's clock.
    if (c.stage != JobStage::kOpening) {
      text.Describe(JobStage::kConverting, false, false, 0, c.total, start);
    }
    EXPECT_EQ(text.Describe(c.stage, c.stopping, c.past, c.done, c.total, start + c.at), c.display);
  }
}

}  // namespace
}  // namespace kolvarin

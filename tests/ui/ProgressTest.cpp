// What the command tells the window while it converts, and how it stops when told to.
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "FifoFeeder.h"
#include "TempDir.h"
#include "TextStream.h"

namespace kolvarin {
namespace {

using testing::FakeWindow;
using testing::FolderEntries;
using testing::OpenDescriptorCount;
using testing::ReadFileBytes;
using testing::TempDir;
using Names = std::vector<std::string>;

constexpr char kOld[] = "the old output\r\n";

// Appends whole 8-byte records, so the size is rounded up to a multiple of 8; 1 << 20 gives
// exactly 1,048,576 bytes, or 131,072 records.
std::string ManyRecords(std::size_t bytes) {
  std::string data;
  while (data.size() < bytes) data += "AB 1.5\r\n";
  return data;
}

// Takes the path of the data, not its contents. An old out.csv is put in place so that a test can
// tell whether it was replaced.
FakeWindow Prepared(const TempDir& dir, const std::string& data) {
  FakeWindow window;
  window.method = "sas->csv";
  window.dataPath = data;
  window.definitionPath = dir.Write("layout.def", "213\n");
  window.chosenOutput = dir.Write("out.csv", kOld);
  return window;
}

TEST(ProgressTest, SharesRiseToTheWholeFile) {
  TempDir dir;
  const std::string data = ManyRecords(1 << 20);
  FakeWindow window = Prepared(dir, dir.Write("data.dat", data));
  RunConversionCommand(window);
  EXPECT_EQ(window.shown, Names{"complete!"});
  EXPECT_EQ(window.progressTotal, static_cast<std::int64_t>(data.size()));
  // Integer division gives the number of whole intervals in the data; there must be at least that
  // many reports.
  ASSERT_GE(window.progress.size(), data.size() / TextStream::kWatchInterval);
  EXPECT_TRUE(std::is_sorted(window.progress.begin(), window.progress.end()));
  EXPECT_EQ(window.progress.back(), data.size());
  for (std::size_t i = 1; i < window.progress.size(); ++i) {
    // A step may exceed the interval by up to 512 bytes; a larger one means that a stretch was
    // read without a report.
    EXPECT_LE(window.progress[i] - window.progress[i - 1], TextStream::kWatchInterval + 512);
  }
}

TEST(ProgressTest, StoppedConversionKeepsTheOldOutputAndSaysSo) {
  TempDir dir;
  FakeWindow window = Prepared(dir, dir.Write("data.dat", ManyRecords(1 << 20)));
  // Refuses from 100,000 bytes on, about a tenth of the data. The last check leaves room for some
  // overshoot but fails if a report reaches 200,000.
  window.goOn = [](std::uint64_t bytesRead) { return bytesRead < 100000; };
  // Taken after the input files are written and before the command runs, so any difference comes
  // from the command.
  const int descriptors = OpenDescriptorCount();
  RunConversionCommand(window);
  EXPECT_EQ(window.shown, Names{"変換を中止しました"});
  // Both inputs are still open; the discarded output is closed already.
  EXPECT_EQ(window.descriptorsWhileShown, std::vector<int>{descriptors + 2});
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFileBytes(window.chosenOutput), kOld);
  EXPECT_EQ(FolderEntries(dir.path()), (Names{"data.dat", "layout.def", "out.csv"}));
  EXPECT_LT(window.progress.back(), 200000u) << "went on after being told to stop";
}

TEST(ProgressTest, DataWithoutASizeIsReportedAsSuch) {
  TempDir dir;
  const std::string fifo = dir.PathOf("data.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FakeWindow window = Prepared(dir, fifo);
  window.goOn = [](std::uint64_t bytesRead) { return bytesRead < 50000; };
  {
    // The inner block destroys the feeder before the results are checked.
    const testing::FifoFeeder feeder(fifo, ManyRecords(1 << 20), std::chrono::milliseconds(0), 1);
    RunConversionCommand(window);
  }
  EXPECT_EQ(window.progressTotal, -1);
  EXPECT_EQ(window.shown, Names{"変換を中止しました"});
  EXPECT_EQ(ReadFileBytes(window.chosenOutput), kOld);
}

}  // namespace
}  // namespace kolvarin

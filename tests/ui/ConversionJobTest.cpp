// The conversion as a job on its own thread: what it reports, how it stops, also while its
// source has stalled, and that only one runs at a time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionJob.h"
#include "FakeWindow.h"
#include "FifoFeeder.h"
#include "TempDir.h"
#include "TextStream.h"

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using testing::FakeWindow;
using testing::FolderEntries;
using testing::OpenDescriptorCount;
using testing::ReadFileBytes;
using testing::TempDir;
using Names = std::vector<std::string>;

constexpr char kOld[] = "the old output\r\n";

// Appends whole records of 8 bytes until there are at least `bytes`, so a multiple of 8 is met
// exactly: 4096 gives 512 records.
std::string ManyRecords(std::size_t bytes) {
  std::string data;
  while (data.size() < bytes) data += "AB 1.5\r\n";
  return data;
}

// `data` is the path of the data, not its contents. The output exists beforehand, so a test can
// tell whether it was replaced.
FakeWindow Prepared(const TempDir& dir, const std::string& data) {
  FakeWindow window;
  window.method = "sas->csv";
  window.dataPath = data;
  window.definitionPath = dir.Write("layout.def", "213\n");
  window.chosenOutput = dir.Write("out.csv", kOld);
  return window;
}

class RecordingWatcher : public TextStream::Watcher {
 public:
  bool GoOn(std::uint64_t bytesRead) override {
    reports.push_back(bytesRead);
    return true;
  }
  std::vector<std::uint64_t> reports;
};

TEST(ProgressTest, WatcherHearsAtEveryIntervalAndAtTheEnd) {
  TempDir dir;
  const std::string data = ManyRecords(1 << 20);
  const auto stream = TextStream::OpenRead(dir.Write("data.dat", data));
  ASSERT_TRUE(stream);
  RecordingWatcher watcher;
  stream->Watch(&watcher);
  while (stream->GetChar() != TextStream::kEndOfData) {
  }
  ASSERT_GE(watcher.reports.size(), data.size() / TextStream::kBufferSize);
  EXPECT_TRUE(std::is_sorted(watcher.reports.begin(), watcher.reports.end()));
  // Compared with the file's size, so the count takes in the CR of every record.
  EXPECT_EQ(watcher.reports.back(), data.size());
  // The watcher can stop the reading only when it is called, so this gap bounds how far a read
  // goes on after a stop is wanted.
  for (std::size_t i = 1; i < watcher.reports.size(); ++i) {
    EXPECT_LE(watcher.reports[i] - watcher.reports[i - 1], TextStream::kBufferSize);
  }
}

TEST(ConversionJobTest, ProgressRisesToTheWholeFile) {
  TempDir dir;
  const std::string data = ManyRecords(8 << 20);
  FakeWindow window = Prepared(dir, dir.Write("data.dat", data));
  RunConversionCommand(window);
  EXPECT_EQ(window.shown, Names{"complete!"});
  EXPECT_EQ(window.progressTotal, static_cast<std::int64_t>(data.size()));
  EXPECT_TRUE(std::is_sorted(window.progress.begin(), window.progress.end()));
  // RunJob() adds a last reading after Join(), so this does not depend on when its polling
  // happened to look.
  EXPECT_EQ(window.progress.back(), data.size());
}

TEST(ConversionJobTest, StoppedJobKeepsTheOldOutputAndSaysSo) {
  TempDir dir;
  const std::string data = ManyRecords(32 << 20);
  FakeWindow window = Prepared(dir, dir.Write("data.dat", data));
  // RunJob() asks this about once a millisecond, so the job reads somewhat past 100000 bytes
  // before it stops. The 32 MiB of data leave it room to stop well before the end, which the last
  // check relies on.
  window.goOn = [](std::uint64_t bytesRead) { return bytesRead < 100000; };
  const int descriptors = OpenDescriptorCount();
  RunConversionCommand(window);
  EXPECT_EQ(window.shown, Names{"変換を中止しました"});
  // Both inputs are still open; the discarded output is closed already.
  EXPECT_EQ(window.descriptorsWhileShown, std::vector<int>{descriptors + 2});
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFileBytes(window.chosenOutput), kOld);
  // Anything the discarded output had left in the folder would show as a fourth name.
  EXPECT_EQ(FolderEntries(dir.path()), (Names{"data.dat", "layout.def", "out.csv"}));
  EXPECT_LT(window.progress.back(), data.size()) << "went on after being told to stop";
}

TEST(ConversionJobTest, DataWithoutASizeIsReportedAsSuch) {
  TempDir dir;
  const std::string fifo = dir.PathOf("data.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FakeWindow window = Prepared(dir, fifo);
  window.goOn = [](std::uint64_t bytesRead) { return bytesRead < 50000; };
  {
    // Opening a FIFO at one end waits for the other, so the feeder's thread must be started before
    // the command. After the stop most of the 1 MiB is still unsent; once the reader closes, the
    // feeder's write fails and its thread ends. Leaving the block joins it.
    const testing::FifoFeeder feeder(fifo, ManyRecords(1 << 20), milliseconds(0), 1);
    RunConversionCommand(window);
  }
  EXPECT_EQ(window.progressTotal, -1);
  EXPECT_EQ(window.shown, Names{"変換を中止しました"});
  EXPECT_EQ(ReadFileBytes(window.chosenOutput), kOld);
}

// A FIFO whose writer gave a little and then holds it open without writing more.
class StalledSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.PathOf("data.fifo");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    definitionPath_ = dir_.Write("layout.def", "213\n");
    outputPath_ = dir_.Write("out.csv", kOld);
    // Counted before anything below is opened, so TearDown() can expect the same number once all
    // of it is closed.
    descriptors_ = OpenDescriptorCount();
    // Both ends open at once: opening either alone would wait for the other.
    writer_ = ::open(fifo_.c_str(), O_RDWR);
    ASSERT_GE(writer_, 0);
    data_ = TextStream::OpenRead(fifo_);
    definition_ = TextStream::OpenRead(definitionPath_);
    output_ = SafeOutput::Open(outputPath_);
    ASSERT_TRUE(data_ && definition_ && output_);
    const std::string some = ManyRecords(4096);
    // So few bytes fit into the pipe's own buffer, so on Linux this returns although nobody is
    // reading yet.
    ASSERT_EQ(::write(writer_, some.data(), some.size()), static_cast<ssize_t>(some.size()));
  }

  // The jobs are locals of the test's body and gone by now, so their streams can be closed.
  // Dropping output_ unsaved has to leave the old file as it was and nothing beside it.
  void TearDown() override {
    data_.reset();
    definition_.reset();
    output_.reset();
    ::close(writer_);
    EXPECT_EQ(OpenDescriptorCount(), descriptors_) << "a descriptor was left open";
    EXPECT_EQ(ReadFileBytes(outputPath_), kOld);
    EXPECT_EQ(FolderEntries(dir_.path()), (Names{"data.fifo", "layout.def", "out.csv"}));
  }

  TempDir dir_;
  std::string fifo_, definitionPath_, outputPath_;
  int descriptors_ = 0;
  int writer_ = -1;
  std::unique_ptr<TextStream> data_, definition_;
  std::unique_ptr<SafeOutput> output_;
};

TEST_F(StalledSourceTest, StopEndsAWaitingReadAtOnce) {
  ConversionJob job(*data_, *output_, *definition_, ',');
  ASSERT_TRUE(job.Start());
  // Let it take what there is and settle into waiting.
  for (int wait = 0; wait < 500 && job.BytesRead() < 4096; ++wait)
    std::this_thread::sleep_for(milliseconds(2));
  // All 4096 bytes may be counted a moment before the job asks for more; the pause lets it reach
  // the read that has to wait.
  std::this_thread::sleep_for(milliseconds(100));
  EXPECT_FALSE(job.Finished()) << "a stalled source ended the job by itself";
  const auto asked = steady_clock::now();
  job.RequestStop();
  // Polled before Join(), so that `took` ends when the job reports itself finished. The writer
  // stays open and sends nothing, so only the stop can have ended the read.
  while (!job.Finished() && steady_clock::now() - asked < std::chrono::seconds(5)) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  const auto took = steady_clock::now() - asked;
  const JobOutcome outcome = job.Join();
  std::printf("stalled source: stopped %.1f ms after asked\n",
              std::chrono::duration<double, std::milli>(took).count());
  EXPECT_LT(took, milliseconds(200));
  EXPECT_TRUE(outcome.ran);
  EXPECT_EQ(outcome.status, kConvertStopped);
  EXPECT_FALSE(outcome.saved);
}

TEST_F(StalledSourceTest, OnlyOneJobRunsAtATime) {
  ConversionJob first(*data_, *output_, *definition_, ',');
  // Its source is stalled, so this job is sure to be still running when the second tries to start.
  ASSERT_TRUE(first.Start());
  // A folder of its own, because TearDown() expects exactly three names in dir_.
  TempDir other;
  const auto data = TextStream::OpenRead(other.Write("data.dat", "AB 1.5\n"));
  const auto definition = TextStream::OpenRead(other.Write("layout.def", "213\n"));
  const auto output = SafeOutput::Open(other.PathOf("out.csv"));
  ConversionJob second(*data, *output, *definition, ',');
  EXPECT_FALSE(second.Start());
  // A job that was refused can still be joined; its outcome says that it never ran.
  EXPECT_FALSE(second.Join().ran);
  first.RequestStop();
  EXPECT_EQ(first.Join().status, kConvertStopped);
  EXPECT_FALSE(first.Start()) << "a job runs once";
  // Once the first is over, another may run.
  ConversionJob third(*data, *output, *definition, ',');
  ASSERT_TRUE(third.Start());
  const JobOutcome outcome = third.Join();
  EXPECT_TRUE(outcome.saved);
}

}  // namespace
}  // namespace kolvarin

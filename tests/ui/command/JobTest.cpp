// Work on a worker thread: what the conversion reports, how a job stops, also while its source
// has stalled, and what its point of no return holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "FifoFeeder.h"
#include "InjectedFaults.h"
#include "Job.h"
#include "TempDir.h"
#include "TextStream.h"

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test::FakeWindow;
using test::FolderEntries;
using test::OpenDescriptorCount;
using test::ReadFileBytes;
using test::RunConversionCommand;
using test::TempDir;
using Names = std::vector<std::string>;

constexpr char kOld[] = "the old output\r\n";

std::string ManyRecords(std::size_t bytes) {
  std::string data;
  while (data.size() < bytes) data += "AB 1.5\r\n";
  return data;
}

// The conversion's job stopped once it has read that many bytes: the watch of a test that stops
// a job midway.
std::function<void(Job&)> StopOnceRead(std::uint64_t bytes) {
  return [bytes](Job& job) {
    while (!job.WaitFor(milliseconds(1))) {
      if (job.Stage() == JobStage::kConverting && job.Done() >= bytes) {
        job.RequestStop();
        return;
      }
    }
  };
}

FakeWindow Prepared(const TempDir& dir, const std::string& data) {
  FakeWindow window;
  window.method = "sas->csv";
  window.data = data;
  window.definition = dir.Write("layout.def", "213\n");
  window.savePath = dir.Write("out.csv", kOld);
  return window;
}

TEST(CommandJobTest, ProgressRisesToTheWholeFile) {
  TempDir dir;
  const std::string data = ManyRecords(8 << 20);
  FakeWindow window = Prepared(dir, dir.Write("data.dat", data));
  // What the window would see, looking now and then while the job runs.
  std::vector<std::uint64_t> seen;
  window.whileRunning = [&](Job& job) {
    while (!job.WaitFor(milliseconds(1))) {
      if (job.Stage() == JobStage::kConverting) seen.push_back(job.Done());
    }
  };
  RunConversionCommand(window);
  EXPECT_EQ(window.messages, Names{"complete!"});
  EXPECT_EQ(window.total, static_cast<std::int64_t>(data.size()));
  EXPECT_FALSE(seen.empty()) << "no progress while converting";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(window.done, data.size());
}

// Stopped, with the temporary file unnamed and, where the file system has no unnamed files, named:
// by the time the message shows, the output given up on is gone, descriptor and name.
TEST(CommandJobTest, StoppedJobKeepsTheOldOutputAndSaysSoOnceItsTemporaryFileIsGone) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "unnamed" : "named");
    TempDir dir;
    std::optional<platform::faults::Injected> named;
    if (!unnamed) named.emplace(platform::faults::Call::kCreateUnnamed, EOPNOTSUPP);
    const std::string data = ManyRecords(32 << 20);
    FakeWindow window = Prepared(dir, dir.Write("data.dat", data));
    bool temporarySeen = false;
    window.whileRunning = [&](Job& job) {
      while (!job.WaitFor(milliseconds(1))) {
        if (job.Stage() == JobStage::kConverting && job.Done() >= 100000) {
          temporarySeen = FolderEntries(dir.path()).size() == 4;
          job.RequestStop();
          return;
        }
      }
    };
    const int descriptors = OpenDescriptorCount();
    RunConversionCommand(window);
    EXPECT_EQ(window.messages, Names{"変換を中止しました"});
    EXPECT_EQ(temporarySeen, !unnamed) << "the case made no named temporary file";
    // Only the inputs are still open; they are closed after the message.
    EXPECT_EQ(window.descriptorsWhileShown, std::vector<int>{descriptors + 2});
    const std::vector<Names> folderWhileShown{{"data.dat", "layout.def", "out.csv"}};
    EXPECT_EQ(window.foldersWhileShown, folderWhileShown);
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadFileBytes(window.savePath), kOld);
    EXPECT_EQ(FolderEntries(dir.path()), (Names{"data.dat", "layout.def", "out.csv"}));
    EXPECT_LT(window.done, data.size()) << "went on after being told to stop";
  }
}

TEST(CommandJobTest, DataWithoutASizeIsReportedAsSuch) {
  TempDir dir;
  const std::string fifo = dir.PathOf("data.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  FakeWindow window = Prepared(dir, fifo);
  window.whileRunning = StopOnceRead(50000);
  {
    const test::FifoFeeder feeder(fifo, ManyRecords(1 << 20), milliseconds(0), 1);
    RunConversionCommand(window);
  }
  EXPECT_EQ(window.total, -1);
  EXPECT_EQ(window.messages, Names{"変換を中止しました"});
  EXPECT_EQ(ReadFileBytes(window.savePath), kOld);
}

// A FIFO whose writer gave a little and then holds it open without writing more.
class StalledSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.PathOf("data.fifo");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    descriptors_ = OpenDescriptorCount();
    writer_ = ::open(fifo_.c_str(), O_RDWR);
    ASSERT_GE(writer_, 0);
    const std::string some(4096, 'x');
    ASSERT_EQ(::write(writer_, some.data(), some.size()), static_cast<ssize_t>(some.size()));
  }
  void TearDown() override {
    ::close(writer_);
    EXPECT_EQ(OpenDescriptorCount(), descriptors_) << "a descriptor was left open";
  }

  // Reads the FIFO in a job until it ends or is stopped; the bytes it took.
  std::shared_ptr<Job> StartReading(std::atomic<std::uint64_t>& taken) {
    return Job::Start([this, &taken](JobControl& job) {
      const auto stream = TextStream::OpenRead(fifo_);
      if (!stream) return;
      stream->StopWhen(&job.StopFlag());
      while (stream->GetChar() != TextStream::kEndOfData) taken.fetch_add(1);
    });
  }

  TempDir dir_;
  std::string fifo_;
  int descriptors_ = 0;
  int writer_ = -1;
};

TEST_F(StalledSourceTest, StopEndsAWaitingReadAtOnce) {
  std::atomic<std::uint64_t> taken{0};
  const auto job = StartReading(taken);
  // Until it has taken what there is and waits for more, as the file seam tells.
  for (int wait = 0; wait < 2500 && (taken < 4096 || !platform::faults::SomeoneWaits()); ++wait)
    std::this_thread::sleep_for(milliseconds(2));
  ASSERT_TRUE(platform::faults::SomeoneWaits()) << "never came to wait; took " << taken;
  EXPECT_FALSE(job->WaitFor(milliseconds(100))) << "a stalled source ended the job by itself";
  const auto asked = steady_clock::now();
  EXPECT_TRUE(job->RequestStop());
  EXPECT_TRUE(job->WaitFor(std::chrono::seconds(5)));
  const auto took = steady_clock::now() - asked;
  std::printf("stalled source: stopped %.1f ms after asked\n",
              std::chrono::duration<double, std::milli>(took).count());
  // Checked every 20 ms; a busy machine may take a while longer to run the thread.
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(taken, 4096u);
}

TEST(JobRulesTest, AStopBeforeThePointOfNoReturnWinsAndNoneAfterIt) {
  std::atomic<bool> passed{false};
  std::atomic<bool> release{false};
  // The work waits at its point of no return until the test has asked to stop.
  const auto stopped = Job::Start([&](JobControl& job) {
    while (!release) std::this_thread::yield();
    passed = job.PassPointOfNoReturn();
  });
  EXPECT_TRUE(stopped->RequestStop());
  EXPECT_TRUE(stopped->StopAsked());
  release = true;
  ASSERT_TRUE(stopped->WaitFor(std::chrono::seconds(10)));
  EXPECT_FALSE(passed) << "a stop asked first must keep the old output";

  std::atomic<bool> through{false};
  const auto committed = Job::Start([&](JobControl& job) {
    through = job.PassPointOfNoReturn();
    while (!release.load()) std::this_thread::yield();
  });
  while (!committed->PastPointOfNoReturn()) std::this_thread::yield();
  EXPECT_FALSE(committed->RequestStop()) << "after the point of no return the job runs to its end";
  EXPECT_FALSE(committed->StopAsked());
  ASSERT_TRUE(committed->WaitFor(std::chrono::seconds(10)));
  EXPECT_TRUE(through);
}

TEST(JobRulesTest, WhatTheWorkHeldIsGoneOnceItHasEnded) {
  TempDir dir;
  const std::string path = dir.Write("data.dat", "x");
  const int descriptors = OpenDescriptorCount();
  auto file = std::shared_ptr<TextStream>(TextStream::OpenRead(path));
  const auto job = Job::Start([file](JobControl&) {});
  file.reset();
  ASSERT_TRUE(job->WaitFor(std::chrono::seconds(10)));
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "closed by the job, before it said it ended";
  EXPECT_EQ(Job::Running(), 0);
}

}  // namespace
}  // namespace kolvarin

#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>
#include <vector>

#include "ConversionCommand.h"
#include "FakePort.h"
#include "Paths.h"
#include "TempDir.h"

namespace kolvarin::test {

// The window's fake, running the command's jobs itself: each one to its end, as the program does,
// with nothing of the window's own pacing. A test watches a job, or stops it, from `whileRunning`,
// on its own thread while the job runs.
class FakeWindow : public FakePort, public JobRunner {
 public:
  std::function<void(Job&)> whileRunning;
  int jobs = 0;
  // The conversion's job at its end: the bytes it had read and their total (-1: no size).
  std::uint64_t done = 0;
  std::int64_t total = 0;
  // The descriptors open, and the names in the output's folder, while each message was on
  // screen.
  std::vector<int> descriptorsWhileShown;
  std::vector<std::vector<std::string>> foldersWhileShown;

  void ShowMessage(std::string_view text) override {
    descriptorsWhileShown.push_back(OpenDescriptorCount());
    const std::string folder = platform::FolderPart(savePath);
    std::error_code error;
    foldersWhileShown.push_back(std::filesystem::is_directory(folder, error)
                                    ? FolderEntries(folder)
                                    : std::vector<std::string>{});
    FakePort::ShowMessage(text);
  }

  bool RunJob(Job::Work work) override {
    ++jobs;
    const auto job = Job::Start(std::move(work));
    if (whileRunning) whileRunning(*job);
    job->WaitFor(std::chrono::hours(1));  // a test's own time-out ends it long before
    if (job->Stage() == JobStage::kConverting || job->Stage() == JobStage::kSaving) {
      done = job->Done();
      total = job->Total();
    }
    return true;
  }
  bool Leaving() const override { return false; }
};

// The command as the window runs it, with this window for its jobs too.
inline void RunConversionCommand(FakeWindow& window) {
  kolvarin::RunConversionCommand(window, window);
}

}  // namespace kolvarin::test

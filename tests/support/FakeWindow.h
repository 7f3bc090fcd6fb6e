#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ConversionCommand.h"
#include "MethodDesigns.h"
#include "TempDir.h"

namespace kolvarin::test {

// Stands in for what the command sees of the main window and for the controller's running of
// jobs, and records what the command did with them.
class FakeWindow : public CommandPort, public JobRunner {
 public:
  std::string method, dataPath, definitionPath, chosenOutput;
  bool confirm = true;

  std::function<void()> whileShown;         // runs while a message is on screen
  std::function<bool(std::uint64_t)> goOn;  // looks at the conversion's progress; false stops it

  // Bytes read, as seen while the conversion ran and at its end, and its total.
  std::vector<std::uint64_t> progress;
  std::int64_t progressTotal = 0;
  int jobs = 0;

  std::optional<std::string> filter;
  bool dialogRan = false;
  std::vector<std::string> shown;
  std::vector<int> descriptorsWhileShown;

  std::string MethodText() const override { return method; }
  std::string DataFilePath() const override { return dataPath; }
  std::string DefinitionFilePath() const override { return definitionPath; }
  void SetSaveDialogFor(const ConversionMethod& chosen) override {
    filter = std::string(SaveDialogDesignFor(chosen).filter);
  }
  bool RunSaveDialog() override {
    dialogRan = true;
    return confirm;
  }
  std::string SavePath() const override { return chosenOutput; }
  void ShowMessage(std::string_view text) override {
    shown.emplace_back(text);
    descriptorsWhileShown.push_back(OpenDescriptorCount());
    if (whileShown) whileShown();
  }

  bool RunJob(Job::Work work) override {
    ++jobs;
    const auto job = Job::Start(std::move(work));
    std::vector<std::uint64_t> seen;
    // Only a conversion's job reports its progress.
    const auto converting = [&job] {
      return job->Stage() == JobStage::kConverting || job->Stage() == JobStage::kSaving;
    };
    while (!job->WaitFor(std::chrono::milliseconds(1))) {
      if (!converting()) continue;
      seen.push_back(job->Done());
      if (goOn && !goOn(job->Done())) job->RequestStop();
    }
    if (converting()) {
      seen.push_back(job->Done());
      progress = std::move(seen);
      progressTotal = job->Total();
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

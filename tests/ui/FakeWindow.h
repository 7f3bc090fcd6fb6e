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
#include "TempDir.h"

namespace kolvarin::testing {

// Stands in for the main window and records what the command did with it.
class FakeWindow : public ConversionView {
 public:
  std::string method, dataPath, definitionPath, chosenOutput;
  bool confirm = true;

  std::function<void()> whileShown;         // runs while a message is on screen
  std::function<bool(std::uint64_t)> goOn;  // looks at the job's progress; false stops it

  std::vector<std::uint64_t> progress;  // bytes read, as seen while the job ran and at its end
  std::int64_t progressTotal = 0;

  std::optional<std::string> filter;
  bool dialogRan = false;
  std::vector<std::string> shown;
  std::vector<int> descriptorsWhileShown;

  std::string MethodText() const override { return method; }
  std::string DataFilePath() const override { return dataPath; }
  std::string DefinitionFilePath() const override { return definitionPath; }
  void SetSaveDialogFor(const ConversionMethod& chosen) override {
    filter = std::string(chosen.saveFilter);
  }
  bool RunSaveDialog() override {
    dialogRan = true;
    return confirm;
  }
  std::string SavePath() const override { return chosenOutput; }
  JobOutcome RunJob(ConversionJob& job) override {
    if (!job.Start()) return {};
    progressTotal = job.TotalBytes();
    while (!job.Finished()) {
      progress.push_back(job.BytesRead());
      if (goOn && !goOn(job.BytesRead())) job.RequestStop();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const JobOutcome outcome = job.Join();
    progress.push_back(job.BytesRead());
    return outcome;
  }
  void ShowMessage(std::string_view text) override {
    shown.emplace_back(text);
    descriptorsWhileShown.push_back(OpenDescriptorCount());
    if (whileShown) whileShown();
  }
};

}  // namespace kolvarin::testing

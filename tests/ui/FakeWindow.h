#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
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
  std::function<bool(std::uint64_t)> goOn;  // answers the progress reports; by default, yes

  std::vector<std::uint64_t> progress;  // bytes read, as reported
  std::int64_t progressTotal = 0;

  std::optional<std::string> filter;
  bool dialogRan = false;
  std::vector<std::string> shown;
  std::vector<int> descriptorsWhileShown;

  std::string ComboBox1Text() const override { return method; }
  std::string Edit1Text() const override { return dataPath; }
  std::string Edit2Text() const override { return definitionPath; }
  void SetSaveDialog1Filter(std::string_view text) override { filter = std::string(text); }
  bool ExecuteSaveDialog1() override {
    dialogRan = true;
    return confirm;
  }
  std::string SaveDialog1FileName() const override { return chosenOutput; }
  bool ReportProgress(std::uint64_t bytesRead, std::int64_t totalBytes) override {
    progress.push_back(bytesRead);
    progressTotal = totalBytes;
    return !goOn || goOn(bytesRead);
  }
  void ShowMessage(std::string_view text) override {
    shown.emplace_back(text);
    descriptorsWhileShown.push_back(OpenDescriptorCount());
    if (whileShown) whileShown();
  }
};

}  // namespace kolvarin::testing

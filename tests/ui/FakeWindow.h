#pragma once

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

  std::function<void()> whileShown;  // runs while a message is on screen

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
  void ShowMessage(std::string_view text) override {
    shown.emplace_back(text);
    descriptorsWhileShown.push_back(OpenDescriptorCount());
    if (whileShown) whileShown();
  }
};

}  // namespace kolvarin::testing

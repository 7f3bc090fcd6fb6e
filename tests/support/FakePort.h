#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "MainWindowPort.h"
#include "MethodDesigns.h"

namespace kolvarin::test {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// Runs a copy of the hook, which may clear itself.
inline void Run(std::function<void()> hook) { hook(); }

// Records what the controller asks of the window; time moves only while it handles events.
class FakePort : public MainWindowPort {
 public:
  std::string method = "sas->csv", data, definition, savePath;
  bool confirm = true;                    // the save dialog's answer
  std::optional<std::string> saveFilter;  // what the save dialog was set up with
  std::vector<std::string> calls;         // dialogs, messages, the progress window and closing
  std::vector<std::string> messages;
  TimePoint now{};
  milliseconds elapsed() const {
    return std::chrono::duration_cast<milliseconds>(now - TimePoint{});
  }
  // Runs once the clock has reached its time, from the event loop.
  std::multimap<milliseconds, std::function<void()>> at;
  std::function<void()> inSaveDialog, inMessage, inOpenDialog, inAbout;
  bool stopAsked = false;
  bool busy = false;
  std::optional<milliseconds> progressOpenedAt, progressClosedAt;
  std::vector<ProgressDisplay> displays;
  std::vector<std::string> openDialogFolders;
  std::optional<std::string> openDialogAnswer;
  // The longest the window's thread went without handling events while a job ran, in real time.
  std::chrono::steady_clock::duration longestGap{};
  std::optional<std::chrono::steady_clock::time_point> lastEvents;

  std::string MethodText() const override { return method; }
  std::string DataFilePath() const override { return data; }
  std::string DefinitionFilePath() const override { return definition; }
  void ShowDataFilePath(const std::string& path) override { data = path; }
  void ShowDefinitionFilePath(const std::string& path) override { definition = path; }
  std::optional<std::string> RunOpenDialog(std::string_view, const std::string& folder) override {
    openDialogFolders.push_back(folder);
    if (inOpenDialog) Run(inOpenDialog);
    return openDialogAnswer;
  }
  void SetSaveDialogFor(const ConversionMethod& chosen) override {
    saveFilter = std::string(SaveDialogDesignFor(chosen).filter);
  }
  bool RunSaveDialog() override {
    calls.push_back("save dialog");
    if (inSaveDialog) Run(inSaveDialog);
    return confirm;
  }
  std::string SavePath() const override { return savePath; }
  void ShowMessage(std::string_view text) override {
    calls.emplace_back(text);
    messages.emplace_back(text);
    if (inMessage) Run(inMessage);
  }
  void ShowAboutBox() override {
    calls.push_back("about");
    if (inAbout) Run(inAbout);
  }
  void SetBusy(bool on) override {
    busy = on;
    if (!on) lastEvents.reset();
  }
  void OpenProgressWindow() override {
    calls.push_back("progress");
    progressOpenedAt = elapsed();
  }
  std::function<void(const ProgressDisplay&)> onDisplay;
  void ShowProgress(const ProgressDisplay& display) override {
    displays.push_back(display);
    if (onDisplay) onDisplay(display);
  }
  bool StopAskedInProgressWindow() const override { return stopAsked; }
  void CloseProgressWindow() override {
    calls.push_back("progress closed");
    progressClosedAt = elapsed();
  }
  void HandleEventsFor(milliseconds time) override {
    const auto real = std::chrono::steady_clock::now();
    if (lastEvents) longestGap = std::max(longestGap, real - *lastEvents);
    // A little real time too, for the job's thread to get on; the fake time runs far faster.
    std::this_thread::sleep_for(milliseconds(1));
    lastEvents = std::chrono::steady_clock::now();
    now += time;
    while (!at.empty() && at.begin()->first <= elapsed()) {
      auto action = at.begin()->second;
      at.erase(at.begin());
      action();
    }
  }
  void HideWindow() override {
    calls.push_back("hidden");
    hiddenAt = elapsed();
  }
  std::optional<milliseconds> hiddenAt;
  void CloseWindow() override { calls.push_back("closed"); }
};

}  // namespace kolvarin::test

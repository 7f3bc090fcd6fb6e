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

#include <gtest/gtest.h>

#include "InjectedFaults.h"
#include "Job.h"
#include "MainWindowPort.h"
#include "MethodDesigns.h"

namespace kolvarin::test {

using std::chrono::milliseconds;
using TimePoint = std::chrono::steady_clock::time_point;

// Runs a copy of the hook, which may clear itself.
inline void Run(std::function<void()> hook) { hook(); }

// Set from a job's thread; a copy of the port starts unset.
class WakeFlag {
 public:
  WakeFlag() = default;
  WakeFlag(const WakeFlag&) {}
  WakeFlag& operator=(const WakeFlag&) { return *this; }
  void Set() { set_.store(true); }
  bool Take() { return set_.exchange(false); }

 private:
  std::atomic<bool> set_{false};
};

// Records what the controller asks of the window. Its clock moves only while the window handles
// events and the job waits on what the test alone ends (a held call, a FIFO's silent other end,
// no stop asked yet) or no job runs: what the test sees never depends on how busy the machine is.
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
  // A job's news ends the slice at once, with no time gone.
  void Wake() override { woken.Set(); }
  WakeFlag woken;
  bool lost = false;
  // How long a job may run without waiting or ending, in real time, before the test fails: far
  // longer than any of the tests' jobs needs on a busy machine.
  static constexpr std::chrono::seconds kJobMayRunFor{120};
  // Fake time that would mean the test has lost its way, since the job never ended.
  static constexpr std::chrono::hours kFakeTimeEnds{1};
  void HandleEventsFor(milliseconds time) override {
    const auto real = std::chrono::steady_clock::now();
    if (lastEvents) longestGap = std::max(longestGap, real - *lastEvents);
    while (!woken.Take()) {
      if (Job::Running() == 0 || platform::faults::SomeoneWaits()) {
        Advance(time);
        break;
      }
      if (std::chrono::steady_clock::now() - real > kJobMayRunFor) {
        ADD_FAILURE() << "the job neither waited nor ended in " << kJobMayRunFor.count() << " s";
        Advance(time);
        break;
      }
      // Looks again soon; how long this takes moves no clock.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    lastEvents = std::chrono::steady_clock::now();
  }
  void Advance(milliseconds time) {
    if (now - TimePoint{} > kFakeTimeEnds && !lost) {
      ADD_FAILURE() << "the fake clock ran an hour: the job never ended; it is stopped now";
      lost = stopAsked = true;
      platform::faults::Release();
    }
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

#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <string_view>

#include "ConversionCommand.h"
#include "DroppedFiles.h"
#include "MainWindowPort.h"
#include "ProgressPacing.h"

namespace kolvarin {

// What the main window does, whatever toolkit draws it: choosing the files (by dialog or drop),
// the convert command with its jobs, the About box, and closing at any moment. The window's
// handlers call it; it reaches the window only through its port. Its one state says what may
// happen next, whichever way a request arrives.
class MainWindowController final : private JobRunner {
 public:
  enum class State {
    kIdle,
    kChoosingFile,  // an open dialog is up
    kShowingAbout,
    kConverting,  // the command's dialogs and messages, between its jobs
    kRunningJob,  // a job of the command runs; the progress window may be up
    kLeaving      // the user closed the window: whatever runs is stopped, nothing more is said
  };
  // Closing ends the program within this, whatever a job waits on: a job still running then is
  // left behind, and ends with the process.
  static constexpr std::chrono::milliseconds kLeaveWithin{700};
  // A job that ends this soon leaves the window as it was.
  static constexpr std::chrono::milliseconds kQuickJob{30};

  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit MainWindowController(MainWindowPort& window,
                                Clock clock = std::chrono::steady_clock::now);

  void ChooseDataFile();        // the first "選択"
  void ChooseDefinitionFile();  // the second "選択"
  void Convert();               // "変換"
  void ShowAbout();             // "about"
  // The files of a drop; false when they were not taken (the window may say so to the source).
  bool Drop(std::span<const DroppedFile> files);
  bool TakesDrops() const { return state_ == State::kIdle; }

  // The window is asked to close: true when it may close now. Otherwise whatever runs is stopped,
  // its message silenced, and the window closed once the command has ended.
  bool CloseRequested();

  State CurrentState() const { return state_; }

 private:
  // Runs the entry in that state, from idle only; closes the window afterwards if asked meanwhile.
  template <typename Entry>
  void From(State state, Entry entry);
  void ChooseInto(std::string_view filter, bool data);

  bool RunJob(Job::Work work) override;
  bool Leaving() const override { return state_ == State::kLeaving; }
  bool LeftTooLong() const { return Leaving() && clock_() >= leaveBy_; }

  MainWindowPort& window_;
  Clock clock_;
  State state_ = State::kIdle;
  std::chrono::steady_clock::time_point leaveBy_{};
};

}  // namespace kolvarin

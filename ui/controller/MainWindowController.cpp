#include "MainWindowController.h"

#include <utility>

#include "FormDesign.h"
#include "Paths.h"
#include "ProgressText.h"

namespace kolvarin {

MainWindowController::MainWindowController(MainWindowPort& window, Clock clock)
    : window_(window), clock_(std::move(clock)) {}

template <typename Entry>
void MainWindowController::From(State state, Entry entry) {
  // A request that reaches a handler by another way than the window (a screen reader's action, a
  // message sent to a button) must not start a second command inside the first.
  if (state_ != State::kIdle) return;
  state_ = state;
  // Idle again however the entry ends; an exception, shown by the error box, leaves the window
  // usable.
  struct Back {
    State& state;
    ~Back() { state = State::kIdle; }
  } back{state_};
  entry();
  // Asked while the entry ran: the window closes now, and this time may.
  if (std::exchange(state_, State::kIdle) == State::kLeaving) window_.CloseWindow();
}

void MainWindowController::ChooseInto(std::string_view filter, bool data) {
  From(State::kChoosingFile, [&] {
    // The dialog starts where the file already chosen is, or else where it last was.
    const std::string folder =
        platform::FolderPart(data ? window_.DataFilePath() : window_.DefinitionFilePath());
    const auto chosen = window_.RunOpenDialog(filter, folder);
    if (!chosen || Leaving()) return;
    if (data) {
      window_.ShowDataFilePath(*chosen);
    } else {
      window_.ShowDefinitionFilePath(*chosen);
    }
  });
}

void MainWindowController::ChooseDataFile() { ChooseInto(form1::kDataFileFilter, true); }

void MainWindowController::ChooseDefinitionFile() {
  ChooseInto(form1::kDefinitionFileFilter, false);
}

void MainWindowController::Convert() {
  From(State::kConverting, [this] { RunConversionCommand(window_, *this); });
}

void MainWindowController::ShowAbout() {
  From(State::kShowingAbout, [this] { window_.ShowAboutBox(); });
}

bool MainWindowController::Drop(std::span<const DroppedFile> files) {
  if (state_ != State::kIdle) return false;
  const auto targets = SortDroppedFiles(files);
  if (!targets) return false;
  if (!targets->dataFile.empty()) window_.ShowDataFilePath(targets->dataFile);
  if (!targets->definitionFile.empty()) window_.ShowDefinitionFilePath(targets->definitionFile);
  return true;
}

bool MainWindowController::CloseRequested() {
  switch (state_) {
    case State::kIdle:
      return true;
    case State::kLeaving:
      return false;
    case State::kRunningJob:
      // Nothing is asked or said from now on, so the user need not watch the job let go: the
      // window leaves the screen now, the progress window with it at the job loop's next look.
      window_.HideWindow();
      [[fallthrough]];
    default:
      state_ = State::kLeaving;
      leaveBy_ = clock_() + kLeaveWithin;
      return false;
  }
}

bool MainWindowController::RunJob(Job::Work work) {
  // The job's news wakes the window's thread, so that it acts on what happened, not on when it
  // came round to look; no news once this returns, even from a job left behind.
  const auto job = Job::Start(std::move(work), [this] { window_.Wake(); });
  struct Deaf {
    Job& job;
    ~Deaf() { job.StopListening(); }
  } deaf{*job};
  if (job->WaitFor(kQuickJob)) return true;

  if (state_ == State::kConverting) state_ = State::kRunningJob;
  // The window as it was however the loop ends; the job itself ends on its own.
  struct Restore {
    MainWindowController& controller;
    bool progressShown = false;
    ~Restore() {
      if (progressShown) controller.window_.CloseProgressWindow();
      controller.window_.SetBusy(false);
      if (controller.state_ == State::kRunningJob) controller.state_ = State::kConverting;
    }
  } restore{*this};
  window_.SetBusy(true);

  ProgressPacing pacing(clock_());
  ProgressText text;
  bool stopShown = false;
  while (!job->Finished()) {
    window_.HandleEventsFor(ProgressPacing::kLookEvery);
    if (job->Finished()) break;
    if (Leaving()) {
      job->RequestStop();
      if (restore.progressShown) {
        window_.CloseProgressWindow();
        restore.progressShown = false;
      }
      if (LeftTooLong()) return false;
      continue;
    }
    if (restore.progressShown && window_.StopAskedInProgressWindow()) job->RequestStop();
    const auto now = clock_();
    if (pacing.TimeToOpen(now)) {
      window_.OpenProgressWindow();
      restore.progressShown = true;
    }
    // A stop is acknowledged at once.
    const bool stopNews = job->StopAsked() && !stopShown;
    if (restore.progressShown && pacing.TimeToUpdate(now, stopNews)) {
      window_.ShowProgress(text.Describe(job->Stage(), job->StopAsked(), job->PastPointOfNoReturn(),
                                         job->Done(), job->Total(), now));
      stopShown = job->StopAsked();
    }
  }
  // The message waits until the progress window has been up long enough to be read.
  while (restore.progressShown && !Leaving() && !pacing.ShownLongEnough(clock_())) {
    window_.HandleEventsFor(ProgressPacing::kLookEvery);
  }
  return true;
}

}  // namespace kolvarin

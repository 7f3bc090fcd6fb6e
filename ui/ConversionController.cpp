#include "ConversionController.h"

#include <utility>

#include "FormDesign.h"

namespace kolvarin {

namespace {

// Sets a flag for a scope; an exception that leaves it, shown by the error box, leaves the window
// usable.
class Raised {
 public:
  explicit Raised(bool& flag) : flag_(flag) { flag_ = true; }
  ~Raised() { flag_ = false; }
  Raised(const Raised&) = delete;
  Raised& operator=(const Raised&) = delete;

 private:
  bool& flag_;
};

}  // namespace

ConversionController::ConversionController(MainWindowPort& window, ProgressPacing::Clock clock)
    : window_(window), clock_(std::move(clock)) {}

std::string FolderOfPath(const std::string& path) {
#ifdef _WIN32
  const std::size_t separator = path.find_last_of("\\/");
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
#else
  const std::size_t separator = path.find_last_of('/');
  const bool root = separator == 0;
#endif
  if (separator == std::string::npos) return {};
  return path.substr(0, root ? separator + 1 : separator);
}

void ConversionController::ChooseInto(std::string_view filter, bool data) {
  if (busy_) return;
  // The dialog starts where the file already chosen is, or else where it last was.
  const std::string folder =
      FolderOfPath(data ? window_.DataFilePath() : window_.DefinitionFilePath());
  const auto chosen = window_.RunOpenDialog(filter, folder);
  if (!chosen) return;
  if (data) {
    window_.ShowDataFilePath(*chosen);
  } else {
    window_.ShowDefinitionFilePath(*chosen);
  }
}

void ConversionController::ChooseDataFile() { ChooseInto(form1::kDataFileFilter, true); }

void ConversionController::ChooseDefinitionFile() {
  ChooseInto(form1::kDefinitionFileFilter, false);
}

void ConversionController::Convert() {
  // A press that reaches the handler by another way than the disabled window (a screen reader's
  // action, a message sent to the button) must not start a second command inside the first.
  if (busy_) return;
  {
    const Raised busy(busy_);
    RunConversionCommand(*this);
  }
  if (std::exchange(leaving_, false)) window_.CloseWindow();
}

void ConversionController::ShowAbout() {
  if (!busy_) window_.ShowAboutBox();
}

bool ConversionController::Drop(std::span<const DroppedFile> files) {
  if (busy_) return false;
  const auto targets = SortDroppedFiles(files);
  if (!targets) return false;
  if (!targets->dataFile.empty()) window_.ShowDataFilePath(targets->dataFile);
  if (!targets->definitionFile.empty()) window_.ShowDefinitionFilePath(targets->definitionFile);
  return true;
}

bool ConversionController::CloseRequested() {
  if (!jobRunning_) return true;
  leaving_ = true;
  return false;
}

void ConversionController::SetSaveDialogFor(const ConversionMethod& method) {
  window_.SetSaveDialogFor(method);
}

void ConversionController::ShowMessage(std::string_view text) {
  if (!leaving_) window_.ShowMessage(text);  // the user is leaving and wants no question
}

JobOutcome ConversionController::RunJob(ConversionJob& job) {
  if (!job.Start()) return {};
  const Raised running(jobRunning_);
  // Enabled again however the loop ends; the job itself stops and is waited for by its owner.
  struct Idle {
    MainWindowPort& window;
    bool progressShown = false;
    ~Idle() {
      if (progressShown) window.CloseProgressWindow();
      window.SetBusy(false);
    }
  } idle{window_};
  window_.SetBusy(true);
  const ProgressPacing pacing(clock_);
  while (!job.Finished()) {
    window_.HandleEventsFor(ProgressPacing::kLookEvery);
    if (leaving_ || (idle.progressShown && window_.StopAskedInProgressWindow())) {
      job.RequestStop();
    }
    if (!idle.progressShown && !leaving_ && !job.Finished() && pacing.TimeToShowProgress()) {
      window_.OpenProgressWindow();
      idle.progressShown = true;
    }
    if (idle.progressShown) window_.ShowProgress(job.BytesRead(), job.TotalBytes());
  }
  return job.Join();
}

}  // namespace kolvarin

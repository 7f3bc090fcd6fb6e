#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "CommandPort.h"
#include "ProgressDisplay.h"

namespace kolvarin {

// The primitives a toolkit's main window offers the controller, beyond what the command sees:
// the edits written, the open dialog, the About box, its progress window and its event loop.
class MainWindowPort : public CommandPort {
 public:
  virtual void ShowDataFilePath(const std::string& path) = 0;
  virtual void ShowDefinitionFilePath(const std::string& path) = 0;

  // The open dialog with that filter, starting in `folder` (empty: where it starts by itself);
  // the path chosen, or nothing when cancelled.
  virtual std::optional<std::string> RunOpenDialog(std::string_view filter,
                                                   const std::string& folder) = 0;
  virtual void ShowAboutBox() = 0;

  // Disables the window's controls, not its frame, so that it can still be closed, and shows the
  // wait cursor over it alone; or enables them again.
  virtual void SetBusy(bool busy) = 0;
  // The progress window: on top of the main window and centred over it, but not modal.
  virtual void OpenProgressWindow() = 0;
  virtual void ShowProgress(const ProgressDisplay& display) = 0;
  // Cancel, Escape or its close box; the window disables its Cancel at once.
  virtual bool StopAskedInProgressWindow() const = 0;
  virtual void CloseProgressWindow() = 0;
  // Handles the window system's events for at most that long, painting and timers included, and
  // returns sooner once woken: by a Wake since it last returned.
  virtual void HandleEventsFor(std::chrono::milliseconds time) = 0;
  // From any thread: a job has news, for HandleEventsFor to return at once.
  virtual void Wake() = 0;
  // Takes the main window off the screen at once, asked to close while a job runs; CloseWindow
  // follows once the job has let go.
  virtual void HideWindow() = 0;
  // Closes the main window for good, ending the program.
  virtual void CloseWindow() = 0;

 protected:
  ~MainWindowPort() = default;
};

}  // namespace kolvarin

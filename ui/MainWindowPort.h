#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ConversionMethod.h"

namespace kolvarin {

// The primitives a toolkit's main window offers the controller: its controls, its dialogs, its
// progress window and its event loop. Paths are the bytes the file system gets; texts are UTF-8.
class MainWindowPort {
 public:
  virtual std::string MethodText() const = 0;  // the selected method, or empty
  virtual std::string DataFilePath() const = 0;
  virtual std::string DefinitionFilePath() const = 0;
  virtual void ShowDataFilePath(const std::string& path) = 0;
  virtual void ShowDefinitionFilePath(const std::string& path) = 0;

  // Runs the open dialog with that filter, starting in `folder` (empty: where it starts by
  // itself); the path chosen, or nothing when cancelled.
  virtual std::optional<std::string> RunOpenDialog(std::string_view filter,
                                                   const std::string& folder) = 0;
  virtual void SetSaveDialogFor(const ConversionMethod& method) = 0;
  virtual bool RunSaveDialog() = 0;
  virtual std::string SavePath() const = 0;
  virtual void ShowMessage(std::string_view text) = 0;
  virtual void ShowAboutBox() = 0;

  // Disables the window (or enables it again) and shows the wait cursor over it.
  virtual void SetBusy(bool busy) = 0;
  // The progress window: modal over the disabled main window.
  virtual void OpenProgressWindow() = 0;
  virtual void ShowProgress(std::uint64_t done, std::int64_t total) = 0;
  virtual bool StopAskedInProgressWindow() const = 0;
  virtual void CloseProgressWindow() = 0;
  // Handles the window system's events for about that long, painting and timers included.
  virtual void HandleEventsFor(std::chrono::milliseconds time) = 0;
  // Closes the main window for good, ending the program.
  virtual void CloseWindow() = 0;

 protected:
  ~MainWindowPort() = default;
};

}  // namespace kolvarin

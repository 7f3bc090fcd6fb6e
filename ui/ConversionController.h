#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>

#include "ConversionCommand.h"
#include "DroppedFiles.h"
#include "MainWindowPort.h"
#include "ProgressPacing.h"

namespace kolvarin {

// What the main window does, whatever toolkit draws it: choosing the files (by dialog or drop),
// converting as a job while the window stays alive and takes no other command, the About box,
// and closing during a conversion. The window's handlers call it; it reaches the window only
// through its primitives.
class ConversionController : private ConversionView {
 public:
  explicit ConversionController(MainWindowPort& window,
                                ProgressPacing::Clock clock = std::chrono::steady_clock::now);

  void ChooseDataFile();        // the first "選択"
  void ChooseDefinitionFile();  // the second "選択"
  void Convert();               // "変換"
  void ShowAbout();             // "about"
  // The files of a drop; false when they were not taken (the window may say so to the source).
  bool Drop(std::span<const DroppedFile> files);
  bool TakesDrops() const { return !busy_; }

  // The window is asked to close: true when it may close now. During a conversion the job is
  // stopped instead, its message silenced, and the window closed once it has ended.
  bool CloseRequested();

  // True from the press of "変換" until its message has gone: no other command starts meanwhile.
  bool Busy() const { return busy_; }

 private:
  void ChooseInto(std::string_view filter, bool data);

  std::string MethodText() const override { return window_.MethodText(); }
  std::string DataFilePath() const override { return window_.DataFilePath(); }
  std::string DefinitionFilePath() const override { return window_.DefinitionFilePath(); }
  void SetSaveDialogFor(const ConversionMethod& method) override;
  bool RunSaveDialog() override { return window_.RunSaveDialog(); }
  std::string SavePath() const override { return window_.SavePath(); }
  void ShowMessage(std::string_view text) override;
  JobOutcome RunJob(ConversionJob& job) override;

  MainWindowPort& window_;
  ProgressPacing::Clock clock_;
  bool busy_ = false;
  bool jobRunning_ = false;
  bool leaving_ = false;  // closed during a conversion: no message, close afterwards
};

// The folder part of a path, for the open dialog to start in; empty when it has none.
std::string FolderOfPath(const std::string& path);

}  // namespace kolvarin

#pragma once

#include <string>
#include <string_view>

#include "ConversionJob.h"
#include "ConversionMethod.h"

namespace kolvarin {

// What the conversion command sees of the main window, and nothing more. Paths are the bytes the
// file system gets; texts are UTF-8.
class ConversionView {
 public:
  virtual ~ConversionView() = default;

  virtual std::string MethodText() const = 0;  // the selected method, or empty
  virtual std::string DataFilePath() const = 0;
  virtual std::string DefinitionFilePath() const = 0;
  // The save dialog's filter (and default extension) for the method, set before it runs.
  virtual void SetSaveDialogFor(const ConversionMethod& method) = 0;
  virtual bool RunSaveDialog() = 0;  // true when the user confirmed a file name
  virtual std::string SavePath() const = 0;
  virtual void ShowMessage(std::string_view text) = 0;  // modal; returns once dismissed

  // Runs the job to its end. Here: on its worker, waiting for it; a window keeps handling its
  // events meanwhile, shows the progress and lets the user stop it.
  virtual JobOutcome RunJob(ConversionJob& job) {
    if (!job.Start()) return {};
    return job.Join();
  }
};

namespace messages {
inline constexpr std::string_view kNoMethod = "変換方法を選択してください";
inline constexpr std::string_view kDataFileNotOpened = "SASデータファイルが開けません";
inline constexpr std::string_view kDefinitionFileNotOpened = "データ定義ファイルが開けません";
inline constexpr std::string_view kOutputNotCreated = "出力ファイルを作成できません";
inline constexpr std::string_view kOutputIsAnInput = "入力ファイルと同じファイルには出力できません";
inline constexpr std::string_view kComplete = "complete!";
inline constexpr std::string_view kConvertError = "convert error!";
inline constexpr std::string_view kCancelled = "変換を中止しました";
}  // namespace messages

// The convert button: checks the method, opens both inputs, asks for the output file, converts
// as a job, says how it went, and closes the inputs after the message is dismissed (the output
// is closed before it, since its close can still fail).
void RunConversionCommand(ConversionView& window);

}  // namespace kolvarin

#pragma once

#include <string_view>

#include "CommandPort.h"
#include "Job.h"

namespace kolvarin {

// Where the command's file work runs: on a worker, while the window goes on being a window.
class JobRunner {
 public:
  // Runs the work as a job and returns once it has ended: true. False when it was left behind
  // because the user is leaving; the work then still owns what it touches.
  virtual bool RunJob(Job::Work work) = 0;
  // True once the user has asked to leave: the command ends at its next step and says nothing.
  virtual bool Leaving() const = 0;

 protected:
  ~JobRunner() = default;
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

// The convert button: checks the method, opens both inputs (a first job), asks for the output
// file, converts and saves (a second job), says how it went, and closes the inputs after the
// message is dismissed (a last job). The output is closed by the second job, before the message:
// a committed one since its close can still fail, one that was not so that no temporary file is
// left while the message says there is none (freeing its blocks may take a second, under the
// progress window). The window's thread touches no file: only the jobs do.
void RunConversionCommand(CommandPort& window, JobRunner& jobs);

}  // namespace kolvarin

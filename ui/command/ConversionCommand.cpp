#include "ConversionCommand.h"

#include <memory>
#include <string>
#include <utility>

#include "ConversionMethod.h"
#include "ConvertRecords.h"
#include "SafeOutput.h"
#include "TextStream.h"

namespace kolvarin {

namespace {

// Everything one press opens. Only a job touches it, one at a time; a job left behind keeps it
// and closes it when it ends, discarding an output it had not committed.
struct CommandFiles {
  std::string dataPath, definitionPath, outputPath;
  char separator = ',';
  std::unique_ptr<TextStream> data, definition;
  std::unique_ptr<SafeOutput> output;
  std::string_view message;  // what the last job has to say; empty: go on
};

class ProgressWatcher : public TextStream::Watcher {
 public:
  explicit ProgressWatcher(JobControl& job) : job_(job) {}
  bool GoOn(std::uint64_t bytesRead) override {
    job_.Report(bytesRead);
    return !job_.StopAsked();
  }

 private:
  JobControl& job_;
};

void OpenInputs(CommandFiles& files, JobControl& job) {
  files.data = TextStream::OpenRead(files.dataPath);
  if (files.data) files.definition = TextStream::OpenRead(files.definitionPath);
  // An open that could not be cut short has ended; the stop takes effect now.
  if (job.StopAsked()) {
    files.message = messages::kCancelled;
  } else if (!files.data) {
    files.message = messages::kDataFileNotOpened;
  } else if (!files.definition) {
    files.message = messages::kDefinitionFileNotOpened;
  }
}

std::string_view ConvertAndSave(CommandFiles& files, JobControl& job) {
  // Opening an input for writing would empty it before it is read.
  if (files.data->IsSameFileAs(files.outputPath) ||
      files.definition->IsSameFileAs(files.outputPath)) {
    return messages::kOutputIsAnInput;
  }
  files.output = SafeOutput::Open(files.outputPath, &job.StopFlag());
  if (job.StopAsked()) return messages::kCancelled;
  if (!files.output) return messages::kOutputNotCreated;

  job.SetTotal(files.data->FileSize());
  job.Enter(JobStage::kConverting);
  ProgressWatcher progress(job);
  files.data->Watch(&progress);
  for (TextStream* stream : {files.data.get(), files.definition.get(), &files.output->Stream()}) {
    stream->StopWhen(&job.StopFlag());
  }
  const ConvertStatus status =
      ConvertRecords(*files.data, files.output->Stream(), *files.definition, files.separator);
  files.data->Watch(nullptr);

  // Only a whole output takes the old one's place, and only while no stop has come.
  if (status == kConvertSucceeded && !job.StopAsked()) {
    job.Enter(JobStage::kSaving);
    const bool saved = files.output->Commit([&job] { return job.PassPointOfNoReturn(); });
    files.output->Close();
    if (saved) return messages::kComplete;
  }
  // Thrown away before anything is said: while the message shows, the folder holds what it will.
  files.output.reset();
  return job.StopAsked() ? messages::kCancelled : messages::kConvertError;
}

// One press of the button, step by step; whatever way it ends, its files are closed by a job.
class Command {
 public:
  Command(CommandPort& window, JobRunner& jobs)
      : window_(window), jobs_(jobs), files_(std::make_shared<CommandFiles>()) {}
  ~Command() {
    if (!files_) return;
    try {
      // Closed by a job even when the user is leaving: a close can wait as long as an open.
      jobs_.RunJob([files = std::move(files_)](JobControl& job) mutable {
        job.Enter(JobStage::kClosing);
        files.reset();
      });
    } catch (...) {
      // No thread to be had: the files close here, with the work that was never run.
    }
  }
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  void Press();

 private:
  // Runs the step on the files as a job; false when the command must end now.
  template <typename Step>
  bool Run(Step step) {
    if (!files_ || jobs_.Leaving()) return false;
    if (!jobs_.RunJob([files = files_, step](JobControl& job) { step(*files, job); })) {
      files_.reset();  // the job left behind has them now
      return false;
    }
    return !jobs_.Leaving();
  }
  // The user who is leaving wants no question.
  void Say(std::string_view text) {
    if (!jobs_.Leaving()) window_.ShowMessage(text);
  }

  CommandPort& window_;
  JobRunner& jobs_;
  std::shared_ptr<CommandFiles> files_;
};

void Command::Press() {
  // The list offers only the methods of the table; anything else counts as none chosen.
  const ConversionMethod* method = FindConversionMethod(window_.MethodText());
  if (method == nullptr) {
    Say(messages::kNoMethod);
    return;
  }
  files_->dataPath = window_.DataFilePath();
  files_->definitionPath = window_.DefinitionFilePath();
  files_->separator = method->separator;
  if (!Run(OpenInputs)) return;
  if (!files_->message.empty()) {
    Say(files_->message);
    return;
  }

  window_.SetSaveDialogFor(*method);
  if (!window_.RunSaveDialog()) return;
  files_->outputPath = window_.SavePath();
  if (!Run(
          [](CommandFiles& files, JobControl& job) { files.message = ConvertAndSave(files, job); }))
    return;
  Say(files_->message);
}

}  // namespace

void RunConversionCommand(CommandPort& window, JobRunner& jobs) { Command(window, jobs).Press(); }

}  // namespace kolvarin

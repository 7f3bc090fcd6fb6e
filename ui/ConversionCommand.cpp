#include "ConversionCommand.h"

#include "SafeOutput.h"
#include "TextStream.h"

namespace kolvarin {

namespace {

std::string_view OutcomeMessage(const JobOutcome& outcome) {
  if (outcome.saved) return messages::kComplete;
  return outcome.status == kConvertStopped ? messages::kCancelled : messages::kConvertError;
}

}  // namespace

void RunConversionCommand(ConversionView& window) {
  // The list offers only the methods of the table; anything else counts as none chosen.
  const ConversionMethod* method = FindConversionMethod(window.MethodText());
  if (method == nullptr) {
    window.ShowMessage(messages::kNoMethod);
    return;
  }

  const auto data = TextStream::OpenRead(window.DataFilePath());
  if (!data) {
    window.ShowMessage(messages::kDataFileNotOpened);
    return;
  }
  const auto definition = TextStream::OpenRead(window.DefinitionFilePath());
  if (!definition) {
    window.ShowMessage(messages::kDefinitionFileNotOpened);
    data->Close();
    return;
  }

  window.SetSaveDialogFor(*method);
  if (!window.RunSaveDialog()) {
    data->Close();
    definition->Close();
    return;
  }

  // Opening an input for writing would empty it before it is read.
  const std::string outputPath = window.SavePath();
  if (data->IsSameFileAs(outputPath) || definition->IsSameFileAs(outputPath)) {
    window.ShowMessage(messages::kOutputIsAnInput);
    data->Close();
    definition->Close();
    return;
  }
  const auto output = SafeOutput::Open(outputPath);
  if (!output) {
    window.ShowMessage(messages::kOutputNotCreated);
    data->Close();
    definition->Close();
    return;
  }

  JobOutcome outcome;
  {
    ConversionJob job(*data, *output, *definition, method->separator);
    outcome = window.RunJob(job);
  }
  // A job refused because another one runs has changed nothing and says nothing.
  if (outcome.ran) window.ShowMessage(OutcomeMessage(outcome));
  data->Close();
  output->Close();
  definition->Close();
}

}  // namespace kolvarin

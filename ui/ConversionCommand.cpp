#include "ConversionCommand.h"

#include "ConversionMethod.h"
#include "ConvertRecords.h"
#include "SafeOutput.h"
#include "TextStream.h"

namespace kolvarin {

namespace {

std::string_view SaveFilterFor(const ConversionMethod& method) {
  return &method == &kSasToSpss ? filters::kTabSeparated : filters::kCsv;
}

// Passes the data stream's progress on to the window.
class ProgressToWindow : public TextStream::Watcher {
 public:
  ProgressToWindow(ConversionView& window, std::int64_t total) : window_(window), total_(total) {}
  bool GoOn(std::uint64_t bytesRead) override { return window_.ReportProgress(bytesRead, total_); }

 private:
  ConversionView& window_;
  std::int64_t total_;
};

std::string_view OutcomeMessage(ConvertStatus status, bool saved) {
  if (saved) return messages::kComplete;
  return status == kConvertStopped ? messages::kCancelled : messages::kConvertError;
}

}  // namespace

void RunConversionCommand(ConversionView& window) {
  // The list offers only the two methods; anything else counts as none chosen.
  const ConversionMethod* method = FindConversionMethod(window.ComboBox1Text());
  if (method == nullptr) {
    window.ShowMessage(messages::kNoMethod);
    return;
  }

  const auto data = TextStream::OpenRead(window.Edit1Text());
  if (!data) {
    window.ShowMessage(messages::kDataFileNotOpened);
    return;
  }
  const auto definition = TextStream::OpenRead(window.Edit2Text());
  if (!definition) {
    window.ShowMessage(messages::kDefinitionFileNotOpened);
    data->Close();
    return;
  }

  window.SetSaveDialog1Filter(SaveFilterFor(*method));
  if (!window.ExecuteSaveDialog1()) {
    data->Close();
    definition->Close();
    return;
  }

  // Opening an input for writing would empty it before it is read.
  const std::string outputPath = window.SaveDialog1FileName();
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

  window.SetBusy(true);
  ProgressToWindow progress(window, data->FileSize());
  data->Watch(&progress);
  const ConvertStatus status =
      output->Usable() ? ConvertRecords(*data, output->Stream(), *definition, method->separator)
                       : kConvertWriteFailed;
  // Only a whole output takes the old one's place; after a failure the old one stays.
  bool saved = false;
  if (status == kConvertSucceeded) {
    saved = output->Commit();
  } else {
    output->Discard();
  }
  data->Watch(nullptr);
  window.SetBusy(false);
  window.ShowMessage(OutcomeMessage(status, saved));
  data->Close();
  output->Close();
  definition->Close();
}

}  // namespace kolvarin

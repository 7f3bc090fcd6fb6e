#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kolvarin {

// What the conversion command sees of the main window, and nothing more. Paths are the bytes the
// file system gets; texts are UTF-8.
class ConversionView {
 public:
  virtual ~ConversionView() = default;

  virtual std::string ComboBox1Text() const = 0;  // the selected method, or empty
  virtual std::string Edit1Text() const = 0;      // the data file
  virtual std::string Edit2Text() const = 0;      // the definition file
  virtual void SetSaveDialog1Filter(std::string_view filter) = 0;
  virtual bool ExecuteSaveDialog1() = 0;  // true when the user confirmed a file name
  virtual std::string SaveDialog1FileName() const = 0;
  virtual void ShowMessage(std::string_view text) = 0;  // modal; returns once dismissed

  // Around the conversion itself, for a wait cursor.
  virtual void SetBusy(bool /*busy*/) {}
  // Told now and then while converting how much of the data file has been read, against its
  // size (-1 when it has none); answering false stops the conversion.
  virtual bool ReportProgress(std::uint64_t /*bytesRead*/, std::int64_t /*totalBytes*/) {
    return true;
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

namespace filters {
inline constexpr std::string_view kCsv = "csvファイル(*.csv)|*.csv";
inline constexpr std::string_view kTabSeparated = "タブ区切りファイル(*.dat)|*.dat";
}  // namespace filters

// The convert button: checks the method, opens both inputs, asks for the output file, converts,
// says how it went, and closes every file it opened after the message is dismissed.
void RunConversionCommand(ConversionView& window);

}  // namespace kolvarin

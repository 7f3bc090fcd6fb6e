#pragma once

#include <memory>
#include <string>

#include "FileDialog.h"
#include "Form.h"
#include "MainWindowController.h"
#include "MainWindowPort.h"

namespace kolvarin {

class TProgressWindow;

// The main window: the data file and the definition file, each chosen through the shared open
// dialog, the method list, the convert button and the About button.
class TForm1 : public TForm, private MainWindowPort {
 public:
  explicit TForm1(HWND owner = nullptr);
  ~TForm1() override;

  HWND Label1;
  HWND Label2;
  HWND Label3;
  HWND Edit1;
  HWND Edit2;
  HWND Button1;
  HWND Button2;
  HWND Button3;
  HWND Button4;
  HWND ComboBox1;
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;

  void Button1Click();  // choose the data file
  void Button2Click();  // choose the definition file
  void Button3Click();  // convert
  void Button4Click();  // About

 protected:
  void Click(HWND button) override;
  // Closing the window while a conversion runs stops it, asks nothing, and then closes.
  void CloseAsked() override;
  // Files dropped on the window, and the end of the program when the window goes.
  bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void ShowPath(HWND edit, const std::string& path);
  void Drop(HDROP drop);

  std::string MethodText() const override;
  std::string DataFilePath() const override { return TextOf(Edit1); }
  std::string DefinitionFilePath() const override { return TextOf(Edit2); }
  void ShowDataFilePath(const std::string& path) override { ShowPath(Edit1, path); }
  void ShowDefinitionFilePath(const std::string& path) override { ShowPath(Edit2, path); }
  std::optional<std::string> RunOpenDialog(std::string_view filter,
                                           const std::string& folder) override;
  void SetSaveDialogFor(const ConversionMethod& method) override;
  bool RunSaveDialog() override { return SaveDialog1.Execute(); }
  std::string SavePath() const override { return SaveDialog1.FileName; }
  void ShowMessage(std::string_view text) override;
  void ShowAboutBox() override;
  void SetBusy(bool busy) override;
  void OpenProgressWindow() override;
  void ShowProgress(const ProgressDisplay& display) override;
  bool StopAskedInProgressWindow() const override;
  void CloseProgressWindow() override;
  void HandleEventsFor(std::chrono::milliseconds time) override;
  void Wake() override { ::SetEvent(news_.get()); }
  void HideWindow() override;
  void CloseWindow() override;

  MainWindowController controller_{*this};
  std::unique_ptr<TProgressWindow> progress_;
  // Set by a job's news, and waited for with the window's messages; it resets as it is seen.
  std::unique_ptr<void, decltype(&::CloseHandle)> news_{
      ::CreateEventW(nullptr, FALSE, FALSE, nullptr), &::CloseHandle};
};

extern TForm1* Form1;

}  // namespace kolvarin

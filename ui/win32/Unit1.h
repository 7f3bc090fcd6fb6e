#pragma once

#include <memory>
#include <string>

#include "ConversionCommand.h"
#include "ConversionSession.h"
#include "FileDialogs.h"
#include "Form.h"

namespace kolvarin {

class TProgressWindow;

// The main window: the data file and the definition file, each chosen through the shared open
// dialog, the method list, the convert button and the About button.
class TForm1 : public TForm, private ConversionView, private ConversionSession::Window {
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
  void ChooseInto(HWND edit, std::string_view filter);
  void ShowPath(HWND edit, const std::string& path);
  void Drop(HDROP drop);

  std::string ComboBox1Text() const override;
  std::string Edit1Text() const override;
  std::string Edit2Text() const override;
  void SetSaveDialog1Filter(std::string_view filter) override;
  bool ExecuteSaveDialog1() override;
  std::string SaveDialog1FileName() const override;
  void ShowMessage(std::string_view text) override;
  void SetBusy(bool busy) override;
  bool ReportProgress(std::uint64_t bytesRead, std::int64_t totalBytes) override;

  void OpenProgressWindow() override;
  void ShowProgress(std::uint64_t done, std::int64_t total) override;
  bool StopAskedInProgressWindow() const override;
  void HandleWaitingEvents() override;  // all but input for this window

  ConversionSession session_;
  std::unique_ptr<TProgressWindow> progress_;
};

extern TForm1* Form1;

}  // namespace kolvarin

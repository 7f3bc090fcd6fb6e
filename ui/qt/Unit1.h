#pragma once

#include <QWidget>

#include <memory>

#include "ConversionCommand.h"
#include "ConversionSession.h"
#include "FileDialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvarin {

class TProgressWindow;

// The main window: the data file and the definition file, each chosen through the shared open
// dialog, the method list, the convert button and the About button.
class TForm1 : public QWidget, private ConversionView, private ConversionSession::Window {
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;
  QComboBox* ComboBox1;
  TOpenDialog OpenDialog1;
  TSaveDialog SaveDialog1;

  void Button1Click();  // choose the data file
  void Button2Click();  // choose the definition file
  void Button3Click();  // convert
  void Button4Click();  // About

 protected:
  // A file dropped on the window is chosen as the data file, or as the definition file when its
  // name ends in ".def"; two files dropped together fill both.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Closing the window while a conversion runs stops it, asks nothing, and then closes.
  void closeEvent(QCloseEvent* event) override;
  // Keeps input away from this window while a conversion runs.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ChooseInto(QLineEdit* edit, const QString& filter);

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
  void HandleWaitingEvents() override;

  ConversionSession session_;
  std::unique_ptr<TProgressWindow> progress_;
};

extern TForm1* Form1;

}  // namespace kolvarin

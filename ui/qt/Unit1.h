#pragma once

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>

#include "FileDialog.h"
#include "MainWindowController.h"
#include "MainWindowPort.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvarin {

class TProgressWindow;

// The main window: the data file and the definition file, each chosen through the shared open
// dialog, the method list, the convert button and the About button.
class TForm1 : public QWidget, private MainWindowPort {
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
  // Closing the window while a conversion runs stops it, asks nothing, and then closes; the end of
  // the desktop session does the same.
  void closeEvent(QCloseEvent* event) override;
  // A path's tooltip opens below the window, where it covers no control and takes no click.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string MethodText() const override;
  std::string DataFilePath() const override;
  std::string DefinitionFilePath() const override;
  void ShowDataFilePath(const std::string& path) override;
  void ShowDefinitionFilePath(const std::string& path) override;
  std::optional<std::string> RunOpenDialog(std::string_view filter,
                                           const std::string& folder) override;
  void SetSaveDialogFor(const ConversionMethod& method) override;
  bool RunSaveDialog() override;
  std::string SavePath() const override;
  void ShowMessage(std::string_view text) override;
  void ShowAboutBox() override;
  void SetBusy(bool busy) override;
  void OpenProgressWindow() override;
  void ShowProgress(const ProgressDisplay& display) override;
  bool StopAskedInProgressWindow() const override;
  void CloseProgressWindow() override;
  void HandleEventsFor(std::chrono::milliseconds time) override;
  void Wake() override;
  void HideWindow() override;
  void CloseWindow() override;

  MainWindowController controller_{*this};
  std::unique_ptr<TProgressWindow> progress_;
  // A slice of events while a job runs, ended by its timer or by the job's news.
  QEventLoop slice_;
  QTimer sliceEnd_;
  std::atomic<bool> woken_{false};
};

extern TForm1* Form1;

}  // namespace kolvarin

#pragma once

#include <QWidget>

#include "ConversionCommand.h"
#include "FileDialogs.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kolvarin {

// The main window: the data file and the definition file, each chosen through the shared open
// dialog, the method list, the convert button and the About button.
class TForm1 : public QWidget, private ConversionView {
 public:
  explicit TForm1(QWidget* parent = nullptr);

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
};

extern TForm1* Form1;

}  // namespace kolvarin

#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace kolvarin {

class TPanel;

// The About box: the program's name, version and credits.
class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  TPanel* Panel1;
  QLabel* ProgramIcon;
  QLabel* ProductName;
  QLabel* Version;
  QLabel* Copyright;
  QLabel* Label1;
  QPushButton* OKButton;

  // Shows the box centred on the screen until it is closed; returns its result.
  int ShowModal();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

extern TAboutBox* AboutBox;

}  // namespace kolvarin

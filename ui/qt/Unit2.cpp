#include "Unit2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "AboutPicture.xpm"
#include "Application.h"
#include "BuildForm.h"
#include "Panel.h"
#include "Screen.h"

namespace kolvarin {

TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent, FlagsFor(AboutBoxDesign().border)) {
  setModal(true);

  const BuiltForm built(*this, AboutBoxDesign());
  Panel1 = built.Get<TPanel>("Panel1");
  ProgramIcon = built.Get<QLabel>("ProgramIcon");
  ProductName = built.Get<QLabel>("ProductName");
  Version = built.Get<QLabel>("Version");
  Copyright = built.Get<QLabel>("Copyright");
  Label1 = built.Get<QLabel>("Label1");
  OKButton = built.Get<QPushButton>("OKButton");

  ProgramIcon->setPixmap(QPixmap(about_picture_xpm));
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TAboutBox::ShowModal() {
  // Over the main form, so the window manager keeps the two together and never lets the box be
  // minimised on its own.
  QWidget* main = Application()->MainForm();
  if (main != nullptr && main != this) {
    setParent(main, windowFlags());
  } else {
    main = nullptr;
  }
  CentreOnScreen(*this, main != nullptr && main->isVisible() ? main : nullptr);
  return exec();
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button, so Escape does nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
  QDialog::keyPressEvent(event);
}

}  // namespace kolvarin

/*
 * Builds a fixed-size modal About box and runs it on demand. The constructor lays out the panel,
 * picture, labels and OK button once, and ShowModal then attaches the box to the main form,
 * centres it and blocks in the dialog's own event loop until it is closed.
 */
#include "Unit2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "AboutPicture.xpm"
#include "Application.h"
#include "Controls.h"
#include "Font.h"
#include "Panel.h"
#include "Screen.h"

namespace kolvarin {

// The constructor does not set this; it stays null until a caller assigns it.
TAboutBox* AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("バージョン情報"));
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFixedSize(298, 213);
  setModal(true);

  Panel1 = Place<TPanel>(this, "Panel1", 8, 8, 281, 161);
  Panel1->BevelOuter = TPanel::Bevel::kLowered;
  Panel1->BevelInner = TPanel::Bevel::kRaised;

  ProgramIcon = Place<QLabel>(Panel1, "ProgramIcon", 8, 8, 65, 57);
  ProgramIcon->setPixmap(QPixmap(about_picture_xpm));
  ProgramIcon->setScaledContents(true);

  ProductName = PlaceLabel(Panel1, "ProductName", QStringLiteral("kolvarin"), 88, 16, 155);
  Version = PlaceLabel(Panel1, "Version", QStringLiteral("Version 0.1"), 88, 40, 57);
  Copyright =
      PlaceLabel(Panel1, "Copyright", QStringLiteral("Copyright (C) 2026 kolvarin"), 8, 80, 189);
  Label1 = PlaceLabel(Panel1, "Label1", QStringLiteral("連絡先: kolvarin 開発チーム"), 8, 112, 212);

  OKButton = Place<QPushButton>(this, "OKButton", 111, 180, 75, 25);
  OKButton->setText(QStringLiteral("OK"));
  OKButton->setDefault(true);
  // Accepting ends exec(), so ShowModal returns QDialog::Accepted; the close box rejects instead.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TAboutBox::ShowModal() {
  // Over the main form, so the window manager keeps the two together and never lets the box be
  // minimised on its own.
  if (QWidget* main = Application()->MainForm(); main != nullptr && main != this) {
    // The flags are passed again because setParent without them would turn the dialog into a plain
    // child widget. Reparenting also hides and moves it, so centring comes afterwards.
    setParent(main, windowFlags());
  }
  CentreOnScreen(*this);
  return exec();
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button, so Escape does nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
  // Other keys keep QDialog's handling, such as Enter pressing the default button.
  QDialog::keyPressEvent(event);
}

}  // namespace kolvarin

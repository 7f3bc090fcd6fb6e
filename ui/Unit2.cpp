#include "Unit2.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "AboutPicture.xpm"
#include "Font.h"
#include "Panel.h"
#include "Screen.h"

namespace kolvarin {

TAboutBox* AboutBox = nullptr;

namespace {

QLabel* PlaceLabel(QWidget* parent, const char* name, const QString& text, int left, int top,
                   int width) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QLatin1String(name));
  label->setGeometry(left, top, width, 12);
  return label;
}

}  // namespace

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

  Panel1 = new TPanel(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setGeometry(8, 8, 281, 161);
  Panel1->BevelOuter = TPanel::Bevel::kLowered;
  Panel1->BevelInner = TPanel::Bevel::kRaised;

  ProgramIcon = new QLabel(Panel1);
  ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
  ProgramIcon->setGeometry(8, 8, 65, 57);
  ProgramIcon->setPixmap(QPixmap(about_picture_xpm));
  ProgramIcon->setScaledContents(true);

  ProductName = PlaceLabel(Panel1, "ProductName", QStringLiteral("kolvarin"), 88, 16, 155);
  Version = PlaceLabel(Panel1, "Version", QStringLiteral("Version 0.1"), 88, 40, 57);
  Copyright = PlaceLabel(Panel1, "Copyright", QStringLiteral("Copyright (C) 2026 kolvarin 開発チーム"),
                         8, 80, 189);
  Label1 = PlaceLabel(Panel1, "Label1", QStringLiteral("ご連絡は同梱の README に従ってください"), 8,
                      112, 212);

  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setGeometry(111, 180, 75, 25);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

int TAboutBox::ShowModal() {
  CentreOnScreen(*this);
  return exec();
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
  // There is no cancel button, so Escape does nothing.
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return;
  QDialog::keyPressEvent(event);
}

}  // namespace kolvarin

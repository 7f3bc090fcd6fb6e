/*
 * Builds the main window and connects its buttons. The two choosing buttons put a path into their
 * edits through one shared open dialog. The convert button hands the window to
 * RunConversionCommand, and the small accessors below give out the method, the paths and the save
 * dialog's result as plain strings.
 */
#include "Unit1.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>

#include "Controls.h"
#include "Font.h"
#include "ShowMessage.h"
#include "Unit2.h"

namespace kolvarin {

TForm1* Form1 = nullptr;

namespace {

// Text and patterns alternate between the bars, so these four parts make two filter entries.
const QString kDataFilter =
    QStringLiteral("SASデータファイル(*.dat)|*.dat|すべてのファイル(*.*)|*.*");
const QString kDefinitionFilter =
    QStringLiteral("データ定義ファイル(*.def)|*.def|すべてのファイル(*.*)|*.*");

// The method list's items are 12 pixels high.
class ItemHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Keeps the width the style asks for and fixes only the height.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 12};
  }
};

QPushButton* PlaceButton(QWidget* parent, const char* name, const QString& text, int top,
                         int height) {
  auto* button = Place<QPushButton>(parent, name, 248, top, 73, height);
  button->setText(text);
  button->setAutoDefault(false);
  return button;
}

QLineEdit* PlaceEdit(QWidget* parent, const char* name, int top) {
  auto* edit = Place<QLineEdit>(parent, name, 120, top, 121, 20);
  // The path cannot be typed; ChooseInto fills it in.
  edit->setReadOnly(true);
  return edit;
}

// Encodes the path as the file system expects it, which need not be UTF-8.
std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

// CustomizeWindowHint drops the default title bar buttons, so just those named here appear and
// there is none to maximize the fixed-size window.
TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("kolvarin ver0.1"));
  setFont(FormFont());
  setBackgroundRole(QPalette::Button);
  setAutoFillBackground(true);
  setFixedSize(332, 123);
  move(256, 107);

  Label1 = PlaceLabel(this, "Label1", QStringLiteral("SASデータファイル"), 16, 16, 96);
  Label2 = PlaceLabel(this, "Label2", QStringLiteral("データ定義ファイル"), 16, 48, 98);
  Label3 = PlaceLabel(this, "Label3", QStringLiteral("変換方法"), 16, 80, 48);
  Edit1 = PlaceEdit(this, "Edit1", 8);
  Edit2 = PlaceEdit(this, "Edit2", 40);
  Button1 = PlaceButton(this, "Button1", QStringLiteral("選択"), 8, 25);
  Button2 = PlaceButton(this, "Button2", QStringLiteral("選択"), 40, 25);
  Button3 = PlaceButton(this, "Button3", QStringLiteral("変換"), 72, 25);
  Button4 = PlaceButton(this, "Button4", QStringLiteral("about"), 104, 17);
  ComboBox1 = Place<QComboBox>(this, "ComboBox1", 120, 72, 121, 20);
  ComboBox1->setEditable(false);
  // The command looks the method up by this text, so an entry missing from the method table counts
  // as none chosen.
  ComboBox1->addItems({QStringLiteral("sas->csv"), QStringLiteral("sas->spss")});
  // The combo box is the delegate's parent and deletes it.
  ComboBox1->setItemDelegate(new ItemHeightDelegate(ComboBox1));
  // Adding items to an empty list selects the first; -1 undoes that, so the text is empty and
  // converting asks for a method first.
  ComboBox1->setCurrentIndex(-1);

  QWidget* tabOrder[] = {Edit1, Edit2, Button1, Button2, Button3, Button4, ComboBox1};
  // Each call links one pair, so the chain has to be built from front to back.
  for (std::size_t i = 1; i < std::size(tabOrder); ++i) setTabOrder(tabOrder[i - 1], tabOrder[i]);

  // Only a starting value: ChooseInto sets the filter again before each run.
  OpenDialog1.Filter = QStringLiteral("SASデータファイル(*.dat)|*.dat");
  SaveDialog1.Filter = QStringLiteral("csvファイル|*.csv");
  // Stays csv when the filter changes, but a plain extension in the selected filter entry goes
  // before it.
  SaveDialog1.DefaultExt = QStringLiteral("csv");

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

// Both buttons share the dialog, so the name is cleared lest the other file be preselected.
// Cancelling leaves the edit as it was.
void TForm1::ChooseInto(QLineEdit* edit, const QString& filter) {
  OpenDialog1.FileName.clear();
  OpenDialog1.Filter = filter;
  if (OpenDialog1.Execute()) edit->setText(OpenDialog1.FileName);
}

void TForm1::Button1Click() { ChooseInto(Edit1, kDataFilter); }

void TForm1::Button2Click() { ChooseInto(Edit2, kDefinitionFilter); }

void TForm1::Button3Click() { RunConversionCommand(*this); }

void TForm1::Button4Click() {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

std::string TForm1::ComboBox1Text() const { return ComboBox1->currentText().toStdString(); }

std::string TForm1::Edit1Text() const { return PathBytes(Edit1->text()); }

std::string TForm1::Edit2Text() const { return PathBytes(Edit2->text()); }

void TForm1::SetSaveDialog1Filter(std::string_view filter) {
  // A string_view need not end in a zero byte, so its length is passed along.
  SaveDialog1.Filter = QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size()));
}

bool TForm1::ExecuteSaveDialog1() { return SaveDialog1.Execute(); }

// Holds the user's choice once ExecuteSaveDialog1 has returned true.
std::string TForm1::SaveDialog1FileName() const { return PathBytes(SaveDialog1.FileName); }

void TForm1::ShowMessage(std::string_view text) {
  // Qualified because this method hides the free function of the same name.
  kolvarin::ShowMessage(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

// Override cursors form a stack, so each call with true needs one with false, or the wait cursor
// remains.
void TForm1::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

}  // namespace kolvarin

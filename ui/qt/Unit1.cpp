#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>

#include <algorithm>
#include <optional>
#include <vector>

#include "BuildForm.h"
#include "DroppedFiles.h"
#include "ProgressWindow.h"
#include "ShowMessage.h"
#include "Unit2.h"

namespace kolvarin {

TForm1* Form1 = nullptr;

namespace {

bool IsInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    default:
      return false;
  }
}

// The method list's items are 12 pixels high, or as high as their text and its margins need.
class ItemHeightDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QSize natural = QStyledItemDelegate::sizeHint(option, index);
    return {natural.width(), std::max(12, natural.height())};
  }
};

// The list drops down below the box, as a Windows list does, instead of opening over it.
class DropDownBelowStyle : public QProxyStyle {
 public:
  int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                QStyleHintReturn* returned) const override {
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, option, widget, returned);
  }
};

std::string PathBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The start of a long path stays in view, and the whole of it is in the tooltip.
void ShowPath(QLineEdit* edit, const QString& path) {
  edit->setText(path);
  edit->setCursorPosition(0);
  edit->setToolTip(path);
}

// The files of a drop, as the data file and the definition file; nothing for any other drop.
std::optional<DropTargets> SortDrop(const QMimeData* mime) {
  if (mime == nullptr || !mime->hasUrls()) return {};
  std::vector<DroppedFile> files;
  for (const QUrl& url : mime->urls()) {
    const QString path = url.toLocalFile();
    files.push_back({path.toUtf8().toStdString(), !path.isEmpty() && QFileInfo(path).isDir()});
  }
  return SortDroppedFiles(files);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, FlagsFor(Form1Design().border)) {
  const BuiltForm built(*this, Form1Design());
  Label1 = built.Get<QLabel>("Label1");
  Label2 = built.Get<QLabel>("Label2");
  Label3 = built.Get<QLabel>("Label3");
  Edit1 = built.Get<QLineEdit>("Edit1");
  Edit2 = built.Get<QLineEdit>("Edit2");
  Button1 = built.Get<QPushButton>("Button1");
  Button2 = built.Get<QPushButton>("Button2");
  Button3 = built.Get<QPushButton>("Button3");
  Button4 = built.Get<QPushButton>("Button4");
  ComboBox1 = built.Get<QComboBox>("ComboBox1");

  ComboBox1->setItemDelegate(new ItemHeightDelegate(ComboBox1));
  auto* style = new DropDownBelowStyle;
  style->setParent(ComboBox1);
  ComboBox1->setStyle(style);

  // A screen reader names each box by the label beside it.
  Label1->setBuddy(Edit1);
  Label2->setBuddy(Edit2);
  Label3->setBuddy(ComboBox1);
  setAcceptDrops(true);

  OpenDialog1.Filter = FromUtf8(form1::kOpenDialogFilter);
  SaveDialog1.Filter = FromUtf8(form1::kSaveDialogFilter);
  SaveDialog1.DefaultExt = FromUtf8(form1::kSaveDialogDefaultExt);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

TForm1::~TForm1() = default;

void TForm1::ChooseInto(QLineEdit* edit, const QString& filter) {
  OpenDialog1.FileName.clear();
  OpenDialog1.Filter = filter;
  OpenDialog1.InitialDir =
      edit->text().isEmpty() ? QString() : QFileInfo(edit->text()).absolutePath();
  if (OpenDialog1.Execute()) ShowPath(edit, OpenDialog1.FileName);
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (SortDrop(event->mimeData())) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  const auto files = SortDrop(event->mimeData());
  if (!files) return;
  if (!files->dataFile.empty()) ShowPath(Edit1, FromUtf8(files->dataFile));
  if (!files->definitionFile.empty()) ShowPath(Edit2, FromUtf8(files->definitionFile));
  event->acceptProposedAction();
}

void TForm1::Button1Click() { ChooseInto(Edit1, FromUtf8(form1::kDataFileFilter)); }

void TForm1::Button2Click() { ChooseInto(Edit2, FromUtf8(form1::kDefinitionFileFilter)); }

void TForm1::Button3Click() {
  RunConversionCommand(*this);
  if (session_.TakeDeferredClose()) close();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (session_.DeferClose()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (session_.Running() && IsInput(event->type()) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::Button4Click() {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

std::string TForm1::ComboBox1Text() const { return ComboBox1->currentText().toStdString(); }

std::string TForm1::Edit1Text() const { return PathBytes(Edit1->text()); }

std::string TForm1::Edit2Text() const { return PathBytes(Edit2->text()); }

void TForm1::SetSaveDialog1Filter(std::string_view filter) {
  SaveDialog1.Filter = FromUtf8(filter);
}

bool TForm1::ExecuteSaveDialog1() { return SaveDialog1.Execute(); }

std::string TForm1::SaveDialog1FileName() const { return PathBytes(SaveDialog1.FileName); }

void TForm1::ShowMessage(std::string_view text) {
  if (session_.Leaving()) return;  // the user is leaving and wants no question
  kolvarin::ShowMessage(FromUtf8(text));
}

void TForm1::SetBusy(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    session_.Start();
    qApp->installEventFilter(this);
  } else {
    qApp->removeEventFilter(this);
    progress_.reset();
    session_.Finish();
    QApplication::restoreOverrideCursor();
  }
}

bool TForm1::ReportProgress(std::uint64_t bytesRead, std::int64_t totalBytes) {
  return session_.Report(*this, bytesRead, totalBytes);
}

void TForm1::OpenProgressWindow() {
  progress_ = std::make_unique<TProgressWindow>(this);
  progress_->show();
}

void TForm1::ShowProgress(std::uint64_t done, std::int64_t total) {
  progress_->SetProgress(done, total);
}

bool TForm1::StopAskedInProgressWindow() const { return progress_->StopAsked(); }

void TForm1::HandleWaitingEvents() { QCoreApplication::processEvents(); }

}  // namespace kolvarin

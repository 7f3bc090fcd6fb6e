#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolTip>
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

// The start of a long path stays in view, and the whole of it is in the tooltip.
void ShowPath(QLineEdit* edit, const QString& path) {
  edit->setText(path);
  edit->setCursorPosition(0);
  edit->setToolTip(path);
}

// The files of a drop, as the window system hands them over.
std::vector<DroppedFile> DroppedFilesOf(const QMimeData* mime) {
  std::vector<DroppedFile> files;
  if (mime == nullptr || !mime->hasUrls()) return files;
  for (const QUrl& url : mime->urls()) {
    const QString path = url.toLocalFile();
    files.push_back({PathBytes(path), !path.isEmpty() && QFileInfo(path).isDir()});
  }
  return files;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent, FlagsFor(Form1Design().border)) {
  const BuiltForm built(*this, Form1Design());
  sliceEnd_.setSingleShot(true);
  connect(&sliceEnd_, &QTimer::timeout, &slice_, &QEventLoop::quit);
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
  Button1->setAccessibleDescription(FromUtf8(form1::kChooseDataFileDescription));
  Button2->setAccessibleDescription(FromUtf8(form1::kChooseDefinitionFileDescription));
  setAcceptDrops(true);
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

TForm1::~TForm1() = default;

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  if (controller_.TakesDrops() && SortDroppedFiles(DroppedFilesOf(event->mimeData()))) {
    event->acceptProposedAction();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  if (controller_.Drop(DroppedFilesOf(event->mimeData()))) event->acceptProposedAction();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (event->type() != QEvent::ToolTip || edit == nullptr)
    return QWidget::eventFilter(watched, event);
  // Qt puts a tip a cursor's height below the point it is given.
  constexpr int kCursorHeight = 16;
  const QPoint below = mapToGlobal(QPoint(edit->x(), height() + 4 - kCursorHeight));
  QToolTip::showText(below, edit->toolTip(), edit, edit->rect());
  return true;
}

void TForm1::Button1Click() { controller_.ChooseDataFile(); }

void TForm1::Button2Click() { controller_.ChooseDefinitionFile(); }

void TForm1::Button3Click() { controller_.Convert(); }

void TForm1::Button4Click() { controller_.ShowAbout(); }

void TForm1::closeEvent(QCloseEvent* event) {
  if (!controller_.CloseRequested()) {
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

std::string TForm1::MethodText() const { return ComboBox1->currentText().toStdString(); }

std::string TForm1::DataFilePath() const { return PathBytes(Edit1->text()); }

std::string TForm1::DefinitionFilePath() const { return PathBytes(Edit2->text()); }

void TForm1::ShowDataFilePath(const std::string& path) { ShowPath(Edit1, FromPathBytes(path)); }

void TForm1::ShowDefinitionFilePath(const std::string& path) {
  ShowPath(Edit2, FromPathBytes(path));
}

std::optional<std::string> TForm1::RunOpenDialog(std::string_view filter,
                                                 const std::string& folder) {
  return OpenDialog1.Choose(filter, folder);
}

void TForm1::SetSaveDialogFor(const ConversionMethod& method) { SaveDialog1.SetFor(method); }

bool TForm1::RunSaveDialog() { return SaveDialog1.Execute(); }

std::string TForm1::SavePath() const { return SaveDialog1.FileName; }

void TForm1::ShowMessage(std::string_view text) { kolvarin::ShowMessage(FromUtf8(text)); }

void TForm1::ShowAboutBox() {
  if (AboutBox != nullptr) AboutBox->ShowModal();
}

void TForm1::SetBusy(bool busy) {
  // The controls disabled, not filtered: no press reaches one by any path, a screen reader's
  // included. The frame stays enabled, so that the window can be closed.
  for (const std::string_view name : form1::kBusyControls) {
    findChild<QWidget*>(FromUtf8(name), Qt::FindDirectChildrenOnly)->setEnabled(!busy);
  }
  // Over this window alone: the progress window keeps its arrow.
  if (busy) {
    setCursor(Qt::WaitCursor);
  } else {
    unsetCursor();
  }
}

void TForm1::OpenProgressWindow() {
  progress_ = std::make_unique<TProgressWindow>(this);
  // On top of its owner, but not modal: the owner's close box must still be heard.
  progress_->setWindowModality(Qt::NonModal);
  progress_->show();
}

void TForm1::ShowProgress(const ProgressDisplay& display) { progress_->Display(display); }

bool TForm1::StopAskedInProgressWindow() const { return progress_->StopAsked(); }

void TForm1::CloseProgressWindow() { progress_.reset(); }

void TForm1::HandleEventsFor(std::chrono::milliseconds time) {
  if (woken_.exchange(false)) {
    QCoreApplication::processEvents();  // what is pending, then the news at once
    return;
  }
  sliceEnd_.start(time);
  slice_.exec();
  sliceEnd_.stop();
  // The news that ended this slice is told; news after this point ends the next one.
  woken_.store(false);
}

void TForm1::Wake() {
  woken_.store(true);
  QMetaObject::invokeMethod(
      &slice_, [this] { slice_.quit(); }, Qt::QueuedConnection);
}

void TForm1::HideWindow() { hide(); }

void TForm1::CloseWindow() { close(); }

}  // namespace kolvarin

#include "FileDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>

#include "BuildForm.h"
#include "FileColumns.h"
#include "FilterText.h"
#include "FormDesign.h"
#include "MethodDesigns.h"

namespace kolvarin {

namespace {

void AddKinds(KindsByExtension& kinds, std::string_view filter) {
  for (const FilterEntry& entry : ParseFilter(filter)) {
    const QString extension = FromUtf8(ExtensionOf(entry)).toLower();
    if (!extension.isEmpty() && !kinds.contains(extension))
      kinds.insert(extension, FromUtf8(KindOf(entry)));
  }
}

// The dialog's own kinds first (a .dat saved by "sas->spss" is tab-separated), then the rest of
// ours, each named as its dialog's filter names it.
KindsByExtension KindsFor(std::string_view filter) {
  KindsByExtension kinds;
  AddKinds(kinds, filter);
  AddKinds(kinds, form1::kDataFileFilter);
  AddKinds(kinds, form1::kDefinitionFileFilter);
  for (const SaveDialogDesign& design : kSaveDialogDesigns) AddKinds(kinds, design.filter);
  return kinds;
}

// Wide enough that the detail view's columns show in full.
constexpr QSize kDialogSize(640, 420);
// The columns are sized this long after the last change of what the list shows.
constexpr std::chrono::milliseconds kSettle{50};

QString& LastFolder() {
  static QString folder;
  return folder;
}

QString StartFolder(const QString& initialDir) {
  for (const QString& folder : {initialDir, LastFolder()}) {
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) return folder;
  }
  return QDir::homePath();
}

// Every column as wide as its contents; where the list is too narrow for all of them, the name
// column gives way (its names then end in "…"), so that the size, the kind and the date show whole.
void FitColumns(QTreeView& view) {
  QHeaderView& header = *view.header();
  int others = 0;
  for (int column = 0; column < header.count(); ++column) {
    view.resizeColumnToContents(column);
    if (column != 0 && !header.isSectionHidden(column)) others += header.sectionSize(column);
  }
  const int room = view.viewport()->width() - others;
  const int least = header.sectionSizeHint(0);
  if (header.sectionSize(0) > room) header.resizeSection(0, std::max(room, least));
}

// Watches the list's size: the columns are fitted again when the dialog is resized.
class ListResized : public QObject {
 public:
  ListResized(QTimer& settle, QObject* parent) : QObject(parent), settle_(settle) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) settle_.start();
    return QObject::eventFilter(watched, event);
  }

 private:
  QTimer& settle_;
};

// The columns fitted whenever the entries shown change: a folder's entries and their sizes, kinds
// and dates arrive one after another, after the folder's own change; a filter shows other rows;
// the dialog may be resized. The changes of a moment are taken together.
void SizeColumnsToContents(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || view->model() == nullptr) return;
  auto* settle = new QTimer(view);
  settle->setSingleShot(true);
  settle->setInterval(kSettle);
  QObject::connect(settle, &QTimer::timeout, view, [view] { FitColumns(*view); });
  view->viewport()->installEventFilter(new ListResized(*settle, view));
  const auto changed = [settle] { settle->start(); };
  QAbstractItemModel* shown = view->model();
  QObject::connect(shown, &QAbstractItemModel::rowsInserted, settle, changed);
  QObject::connect(shown, &QAbstractItemModel::rowsRemoved, settle, changed);
  QObject::connect(shown, &QAbstractItemModel::dataChanged, settle, changed);
  QObject::connect(shown, &QAbstractItemModel::layoutChanged, settle, changed);
  QObject::connect(shown, &QAbstractItemModel::modelReset, settle, changed);
  QObject::connect(&dialog, &QFileDialog::filterSelected, settle, changed);
  QObject::connect(&dialog, &QFileDialog::directoryEntered, settle, changed);
}

// The name box's completion list closes when an Enter or the dialog takes the user into another
// folder, so that it stays over nothing it could take a click meant for.
class CompletionListKeys : public QObject {
 public:
  explicit CompletionListKeys(QFileDialog& dialog) : QObject(&dialog) {
    for (QCompleter* completer : dialog.findChildren<QCompleter*>()) {
      if (completer->popup() == nullptr) continue;
      completer->popup()->installEventFilter(this);
      // Once the dialog has done with the folder, which may offer the list again.
      QObject::connect(&dialog, &QFileDialog::directoryEntered, completer->popup(), &QWidget::hide,
                       Qt::QueuedConnection);
      // With the dialog, at once: a list left on the screen a moment longer, on a busy machine,
      // took the user's next click, meant for the window below.
      QObject::connect(&dialog, &QDialog::finished, completer->popup(), &QWidget::hide);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Once the list has put the entry into the name box and the dialog has gone there.
        QMetaObject::invokeMethod(watched, "hide", Qt::QueuedConnection);
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

// Qt's dialog selects in its list whatever file the name box names as it is typed, and a selection
// made while the box lacks focus, as it may for a moment while the completion list closes, writes
// that file's bare name over a typed path: the Enter then took the dialog into the file's folder
// instead of accepting it. What the user types stays as typed.
void KeepTypedNames(QFileDialog& dialog) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (name == nullptr) return;
  QObject::disconnect(name, SIGNAL(textChanged(QString)), &dialog,
                      SLOT(_q_autoCompleteFileName(QString)));
}

// Once a folder typed into the name box has been entered with an Enter, the box is emptied, as
// Windows' dialog does, so that a name typed next is taken in that folder: Qt's left the folder's
// path there, and the name was glued onto it.
class EmptyNameAfterATypedFolder : public QObject {
 public:
  EmptyNameAfterATypedFolder(QFileDialog& dialog, QLineEdit& name)
      : QObject(&dialog), dialog_(dialog), name_(name) {
    name.installEventFilter(this);
    if (name.completer() != nullptr && name.completer()->popup() != nullptr) {
      name.completer()->popup()->installEventFilter(this);
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Once the dialog has done with the Enter, which puts a chosen entry into the box first.
        QTimer::singleShot(0, this, [this] { EmptyIfEntered(); });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void EmptyIfEntered() {
    const QString typed = name_.text();
    if (typed.isEmpty() || !dialog_.isVisible()) return;
    const QString folder = dialog_.directory().canonicalPath();
    const QFileInfo named(
        QDir::isRelativePath(typed) ? QDir(folder + QStringLiteral("/..")).filePath(typed) : typed);
    if (named.isDir() && QDir(named.absoluteFilePath()).canonicalPath() == folder) name_.clear();
  }

  QFileDialog& dialog_;
  QLineEdit& name_;
};

// Each box tied to the label beside it, as a screen reader reads them: Qt ties only the name box.
void TieBoxesToTheirLabels(QFileDialog& dialog) {
  const std::pair<const char*, const char*> pairs[] = {{"lookInLabel", "lookInCombo"},
                                                       {"fileTypeLabel", "fileTypeCombo"}};
  for (const auto& [labelName, boxName] : pairs) {
    auto* label = dialog.findChild<QLabel*>(QLatin1String(labelName));
    auto* box = dialog.findChild<QWidget*>(QLatin1String(boxName));
    if (label != nullptr && box != nullptr) label->setBuddy(box);
  }
}

}  // namespace

// Qt's own dialog, not the desktop's, so that the dialogs' rules hold on every desktop. It starts
// in the folder of FileName, or else InitialDir, or else the folder last chosen from in this run,
// or else the home folder; nothing of that is kept after the program ends.
bool TFileDialog::Execute() {
  // Over the window it was opened from, so that the two stay together as one.
  const KindsByExtension kinds = KindsFor(Filter);
  IconsByName icons(kinds);  // outlives the dialog
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setIconProvider(&icons);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(Saves() ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setProxyModel(new JapaneseFileColumns(kinds, &dialog));
  dialog.resize(kDialogSize);

  const std::vector<FilterEntry> entries = ParseFilter(Filter);
  QStringList texts;
  for (const FilterEntry& entry : entries) texts << FromUtf8(entry.text);
  dialog.setNameFilters(texts);

  // Qt reads patterns out of the text itself; the entry's own patterns are the ones that count.
  // A typed name without extension gets the entry's extension, or else DefaultExt.
  auto* model = qobject_cast<QFileSystemModel*>(dialog.proxyModel()->sourceModel());
  SizeColumnsToContents(dialog);
  new CompletionListKeys(dialog);
  KeepTypedNames(dialog);
  TieBoxesToTheirLabels(dialog);
  if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
    new EmptyNameAfterATypedFolder(dialog, *name);
  }
  const auto useEntry = [&](qsizetype index) {
    if (index < 0 || index >= static_cast<qsizetype>(entries.size())) return;
    const FilterEntry& entry = entries[static_cast<std::size_t>(index)];
    if (model != nullptr) {
      // Files of other kinds are left out, as Windows' dialogs do, not listed greyed.
      model->setNameFilterDisables(false);
      QStringList patterns;
      for (const std::string& pattern : entry.patterns) {
        // "*.*" means every file, also one without a dot in its name.
        patterns << (pattern == "*.*" ? QStringLiteral("*") : FromUtf8(pattern));
      }
      model->setNameFilters(patterns);
    }
    const std::string extension = ExtensionOf(entry);
    dialog.setDefaultSuffix(
        FromUtf8(DefaultExt.empty() || extension.empty() ? DefaultExt : extension));
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [&](const QString& text) { useEntry(texts.indexOf(text)); });

  if (!texts.isEmpty()) {
    const qsizetype shown = std::clamp<qsizetype>(FilterIndex - 1, 0, texts.size() - 1);
    dialog.selectNameFilter(texts[shown]);
    useEntry(shown);
  } else {
    dialog.setDefaultSuffix(FromUtf8(DefaultExt));
  }
  if (FileName.empty()) {
    dialog.setDirectory(StartFolder(FromPathBytes(InitialDir)));
  } else {
    dialog.selectFile(FromPathBytes(FileName));
  }

  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  FileName = PathBytes(chosen.front());
  LastFolder() = QFileInfo(chosen.front()).absolutePath();
  if (const qsizetype index = texts.indexOf(dialog.selectedNameFilter()); index >= 0) {
    FilterIndex = static_cast<int>(index) + 1;
  }
  return true;
}

}  // namespace kolvarin

#include "FileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <chrono>

#include "BuildForm.h"
#include "FileColumns.h"
#include "FormDesign.h"
#include "MethodDesigns.h"

namespace kolvarin {

namespace {

// "*.*" means every file, also one without a dot in its name.
QStringList PatternsOf(const QString& patterns) {
  QStringList list = patterns.split(';', Qt::SkipEmptyParts);
  for (QString& pattern : list) {
    pattern = pattern.trimmed();
    if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
  }
  return list;
}

// The extension a filter entry stands for, as in "*.dat", or empty.
QString ExtensionOf(const FilterEntry& entry) {
  if (entry.patterns.isEmpty()) return {};
  const QString& first = entry.patterns.front();
  if (!first.startsWith(QLatin1String("*.")) || first.size() < 3) return {};
  const QString extension = first.mid(2);
  return extension.contains('*') || extension.contains('?') ? QString() : extension;
}

// A filter entry's text without its patterns: "SASデータファイル(*.dat)" names the kind
// "SASデータファイル".
QString KindOf(const FilterEntry& entry) {
  const qsizetype open = entry.text.indexOf('(');
  return (open > 0 ? entry.text.left(open) : entry.text).trimmed();
}

void AddKinds(KindsByExtension& kinds, const QString& filter) {
  for (const FilterEntry& entry : ParseFilter(filter)) {
    const QString extension = ExtensionOf(entry).toLower();
    if (!extension.isEmpty() && !kinds.contains(extension)) kinds.insert(extension, KindOf(entry));
  }
}

// The dialog's own kinds first (a .dat saved by "sas->spss" is tab-separated), then the rest of
// ours, each named as its dialog's filter names it.
KindsByExtension KindsFor(const QString& filter) {
  KindsByExtension kinds;
  AddKinds(kinds, filter);
  AddKinds(kinds, FromUtf8(form1::kDataFileFilter));
  AddKinds(kinds, FromUtf8(form1::kDefinitionFileFilter));
  for (const SaveDialogDesign& design : kSaveDialogDesigns)
    AddKinds(kinds, FromUtf8(design.filter));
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

// Every column as wide as its contents whenever the entries shown change: a folder's entries and
// their sizes, kinds and dates arrive one after another, after the folder's own change; a filter
// shows other rows. The changes of a moment are taken together.
void SizeColumnsToContents(QFileDialog& dialog) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || view->model() == nullptr) return;
  auto* settle = new QTimer(view);
  settle->setSingleShot(true);
  settle->setInterval(kSettle);
  QObject::connect(settle, &QTimer::timeout, view, [view] {
    for (int column = 0; column < view->header()->count(); ++column) {
      view->resizeColumnToContents(column);
    }
  });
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

}  // namespace

std::vector<FilterEntry> ParseFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  std::vector<FilterEntry> entries;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    entries.push_back({parts[i], PatternsOf(parts[i + 1])});
  }
  return entries;
}

bool TFileDialog::Execute() {
  // Over the window it was opened from, so that the two stay together as one.
  const KindsByExtension kinds = KindsFor(Filter);
  IconsByName icons(kinds);  // outlives the dialog
  QFileDialog dialog(QApplication::activeWindow());
  dialog.setIconProvider(&icons);
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(mode_);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setViewMode(QFileDialog::Detail);
  dialog.setProxyModel(new JapaneseFileColumns(kinds, &dialog));
  dialog.resize(kDialogSize);

  const std::vector<FilterEntry> entries = ParseFilter(Filter);
  QStringList texts;
  for (const FilterEntry& entry : entries) texts << entry.text;
  dialog.setNameFilters(texts);

  // Qt reads patterns out of the text itself; the entry's own patterns are the ones that count.
  // A typed name without extension gets the entry's extension, or else DefaultExt.
  auto* model = qobject_cast<QFileSystemModel*>(dialog.proxyModel()->sourceModel());
  SizeColumnsToContents(dialog);
  new CompletionListKeys(dialog);
  const auto useEntry = [&](qsizetype index) {
    if (index < 0 || index >= static_cast<qsizetype>(entries.size())) return;
    const FilterEntry& entry = entries[static_cast<std::size_t>(index)];
    if (model != nullptr) {
      // Files of other kinds are left out, as Windows' dialogs do, not listed greyed.
      model->setNameFilterDisables(false);
      model->setNameFilters(entry.patterns);
    }
    const QString extension = ExtensionOf(entry);
    dialog.setDefaultSuffix(DefaultExt.isEmpty() || extension.isEmpty() ? DefaultExt : extension);
  };
  QObject::connect(&dialog, &QFileDialog::filterSelected,
                   [&](const QString& text) { useEntry(texts.indexOf(text)); });

  if (!texts.isEmpty()) {
    const qsizetype shown = std::clamp<qsizetype>(FilterIndex - 1, 0, texts.size() - 1);
    dialog.selectNameFilter(texts[shown]);
    useEntry(shown);
  } else {
    dialog.setDefaultSuffix(DefaultExt);
  }
  if (FileName.isEmpty()) {
    dialog.setDirectory(StartFolder(InitialDir));
  } else {
    dialog.selectFile(FileName);
  }

  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  FileName = chosen.front();
  LastFolder() = QFileInfo(FileName).absolutePath();
  if (const qsizetype index = texts.indexOf(dialog.selectedNameFilter()); index >= 0) {
    FilterIndex = static_cast<int>(index) + 1;
  }
  return true;
}

}  // namespace kolvarin

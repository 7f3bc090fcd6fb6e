#include "FileDialogs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>

#include <algorithm>

#include "BuildForm.h"
#include "ConversionMethod.h"
#include "FileColumns.h"
#include "FormDesign.h"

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
  for (const ConversionMethod& method : kConversionMethods) {
    AddKinds(kinds, FromUtf8(method.saveFilter));
  }
  return kinds;
}

// Wide enough that the detail view's columns show in full.
constexpr QSize kDialogSize(640, 420);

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

// Every column as wide as its contents, each time a folder's entries have arrived and after every
// change of folder or filter, once the view shows the new entries.
void SizeColumnsToContents(QFileDialog& dialog, QFileSystemModel* model) {
  auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  if (view == nullptr || model == nullptr) return;
  const auto resize = [view] {
    for (int column = 0; column < view->header()->count(); ++column) {
      view->resizeColumnToContents(column);
    }
  };
  QObject::connect(model, &QFileSystemModel::directoryLoaded, view, resize, Qt::QueuedConnection);
  QObject::connect(&dialog, &QFileDialog::filterSelected, view, resize, Qt::QueuedConnection);
  QObject::connect(&dialog, &QFileDialog::directoryEntered, view, resize, Qt::QueuedConnection);
}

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
  SizeColumnsToContents(dialog, model);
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

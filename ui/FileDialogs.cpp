#include "FileDialogs.h"

#include <QFileSystemModel>

#include <algorithm>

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
  QFileDialog dialog;
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  dialog.setAcceptMode(mode_);
  dialog.setFileMode(QFileDialog::AnyFile);

  const std::vector<FilterEntry> entries = ParseFilter(Filter);
  QStringList texts;
  for (const FilterEntry& entry : entries) texts << entry.text;
  dialog.setNameFilters(texts);

  // Qt reads patterns out of the text itself; the entry's own patterns are the ones that count.
  // A typed name without extension gets the entry's extension, or else DefaultExt.
  auto* model = dialog.findChild<QFileSystemModel*>();
  const auto useEntry = [&](qsizetype index) {
    if (index < 0 || index >= static_cast<qsizetype>(entries.size())) return;
    const FilterEntry& entry = entries[static_cast<std::size_t>(index)];
    if (model != nullptr) model->setNameFilters(entry.patterns);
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
  if (!FileName.isEmpty()) dialog.selectFile(FileName);

  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  FileName = chosen.front();
  if (const qsizetype index = texts.indexOf(dialog.selectedNameFilter()); index >= 0) {
    FilterIndex = static_cast<int>(index) + 1;
  }
  return true;
}

}  // namespace kolvarin

/*
 * Supplies what the file dialog shows about each file: the proxy model rewrites the size, kind and
 * date cells, and the icon provider answers for icons and kinds. Both take the kind from Type, so
 * they agree when given the same kinds. Name cells and roles other than display keep the source
 * model's data.
 */
#include "FileColumns.h"

#include <QFileSystemModel>
#include <QLocale>
#include <QMimeDatabase>

namespace kolvarin {

namespace {

// In the order QFileSystemModel numbers its columns, since data compares these with the index's
// column.
enum Column { kName, kSize, kType, kDateModified };

QString Size(const QFileInfo& file) {
  if (!file.isFile()) return {};
  const qint64 bytes = file.size();
  // 1023 shows as plain bytes; 1536 becomes 1.5 in units of 1024.
  if (bytes < 1024) return QStringLiteral("%1 バイト").arg(bytes);
  return QLocale(QLocale::Japanese, QLocale::Japan)
      .formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
}

// By the name alone, since sniffing contents would read every file listed, on a network folder
// too.
QMimeType KindByName(const QFileInfo& file) {
  static const QMimeDatabase mimeTypes;
  return mimeTypes.mimeTypeForFile(file, QMimeDatabase::MatchExtension);
}

QString Type(const QFileInfo& file, const KindsByExtension& kinds) {
  // The order of the tests matters: a root is also a directory. exists() follows a link, so only a
  // link whose target is gone is named a shortcut.
  if (file.isRoot()) return QStringLiteral("ドライブ");
  if (file.isDir()) return QStringLiteral("フォルダー");
  if (file.isSymLink() && !file.exists()) return QStringLiteral("ショートカット");
  if (const auto ours = kinds.constFind(file.suffix().toLower()); ours != kinds.constEnd()) {
    return *ours;
  }
  // The shared MIME database names the kinds of file in Japanese itself, where it knows them.
  const QString comment = KindByName(file).comment();
  return comment.isEmpty() ? QStringLiteral("ファイル") : comment;
}

QString DateModified(const QFileInfo& file) {
  return QLocale(QLocale::Japanese, QLocale::Japan)
      .toString(file.lastModified(), QStringLiteral("yyyy/MM/dd H:mm"));
}

}  // namespace

QIcon IconsByName::icon(const QFileInfo& info) const {
  if (info.isRoot() || info.isDir()) return QFileIconProvider::icon(info);
  // The provider's generic file icon stands in where the theme has none of that name.
  return QIcon::fromTheme(KindByName(info).iconName(), QFileIconProvider::icon(File));
}

QString IconsByName::type(const QFileInfo& info) const { return Type(info, kinds_); }

QFileSystemModel* JapaneseFileColumns::FileSystem() const {
  return qobject_cast<QFileSystemModel*>(sourceModel());
}

QVariant JapaneseFileColumns::data(const QModelIndex& index, int role) const {
  QFileSystemModel* fileSystem = FileSystem();
  if (role != Qt::DisplayRole || fileSystem == nullptr || index.column() == kName) {
    return QIdentityProxyModel::data(index, role);
  }
  const QFileInfo file = fileSystem->fileInfo(mapToSource(index));
  switch (index.column()) {
    case kSize:
      return Size(file);
    case kType:
      return Type(file, kinds_);
    case kDateModified:
      return DateModified(file);
    default:
      return QIdentityProxyModel::data(index, role);
  }
}

}  // namespace kolvarin

#pragma once

#include <QFileIconProvider>
#include <QIdentityProxyModel>

class QFileSystemModel;

namespace kolvarin {

// The file dialog's size, type and date columns in Japanese, whatever the system's locale, with
// the texts Qt's own catalogue lacks ("Folder" and the like) from the program's own.
class JapaneseFileColumns : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;

  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QFileSystemModel* FileSystem() const;
};

// Icons and kinds of files from their names alone: Qt's own provider reads each file listed to
// tell its kind, a wait for every file of a network folder.
class IconsByName : public QFileIconProvider {
 public:
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;
};

}  // namespace kolvarin

#pragma once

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

}  // namespace kolvarin

#pragma once

#include <QFileIconProvider>
#include <QHash>
#include <QIdentityProxyModel>
#include <QString>
#include <utility>

class QFileSystemModel;

namespace kolvarin {

// The kinds of our own files, by their extension in lower case, as the dialogs' filters name them.
using KindsByExtension = QHash<QString, QString>;

// The file dialog's size, type and date columns in Japanese, whatever the system's locale, with
// the texts Qt's own catalogue lacks ("Folder" and the like) from the program's own.
// Our own kinds of file are named as `kinds` says.
class JapaneseFileColumns : public QIdentityProxyModel {
 public:
  JapaneseFileColumns(KindsByExtension kinds, QObject* parent)
      : QIdentityProxyModel(parent), kinds_(std::move(kinds)) {}

  QVariant data(const QModelIndex& index, int role) const override;

 private:
  QFileSystemModel* FileSystem() const;
  KindsByExtension kinds_;
};

// Icons and kinds of files from their names alone: Qt's own provider reads each file listed to
// tell its kind, a wait for every file of a network folder.
class IconsByName : public QFileIconProvider {
 public:
  explicit IconsByName(KindsByExtension kinds) : kinds_(std::move(kinds)) {}
  using QFileIconProvider::icon;
  QIcon icon(const QFileInfo& info) const override;
  QString type(const QFileInfo& info) const override;

 private:
  KindsByExtension kinds_;
};

}  // namespace kolvarin

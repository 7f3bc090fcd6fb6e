// The file dialogs after the user has typed in them: the list's columns still fit their text, and
// the name box's completion list neither stays open over the dialog nor takes an Enter.
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>

#include <filesystem>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "BuildForm.h"
#include "FileDialog.h"
#include "FormDesign.h"
#include "ModalDriver.h"
#include "QtPrinting.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using test::TempDir;
using test::WhenModal;

// The names of the columns cut short: narrower than their header or their widest entry, the name
// column only where the list had room left for it; and the columns out of the list's view.
QStringList CutColumns(QTreeView& view) {
  QStringList cut;
  int others = 0;
  for (int column = 1; column < view.header()->count(); ++column) {
    if (!view.isColumnHidden(column)) others += view.columnWidth(column);
  }
  for (int column = 0; column < view.header()->count(); ++column) {
    if (view.isColumnHidden(column)) continue;
    int wanted = std::max(static_cast<QAbstractItemView&>(view).sizeHintForColumn(column),
                          view.header()->sectionSizeHint(column));
    if (column == 0) {
      wanted = std::min(
          wanted, std::max(view.viewport()->width() - others, view.header()->sectionSizeHint(0)));
    }
    if (view.columnWidth(column) < wanted) {
      cut << QStringLiteral("%1 (%2 < %3)")
                 .arg(view.model()->headerData(column, Qt::Horizontal).toString())
                 .arg(view.columnWidth(column))
                 .arg(wanted);
    }
  }
  if (view.header()->length() > view.viewport()->width()) {
    cut << QStringLiteral("out of view (%1 > %2)")
               .arg(view.header()->length())
               .arg(view.viewport()->width());
  }
  return cut;
}

// Waits until the list has `rows` entries and the columns fit them, or 5 s; what is still cut.
QStringList CutOnceSettled(QFileDialog& dialog, int rows) {
  auto& view = *dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
  const bool settled = QTest::qWaitFor(
      [&] {
        return view.model()->rowCount(view.rootIndex()) == rows && CutColumns(view).isEmpty();
      },
      5000);
  // A moment longer: a late resize would show here.
  QTest::qWait(200);
  QStringList cut = CutColumns(view);
  if (!settled && cut.isEmpty()) cut << "the list never held the entries";
  return cut;
}

// A folder whose entries are wider than the columns' headers in every column.
void FillWithLongNames(const TempDir& dir) {
  dir.Write("とても長い名前のついたデータファイルです.dat", std::string(123456, 'x'));
  dir.Write("とても長い名前のついた定義ファイルです.def", "3205\n");
  dir.Write("plain-text-notes.txt", "notes");
}

TEST(FileDialogTidinessTest, ColumnsFitTheirTextAfterATypedFolderAndAFilterChange) {
  TempDir start, other;
  FillWithLongNames(other);
  QStringList afterFolder, afterFilter;
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->setText(QString::fromStdString(other.path()));
    QTest::keyClick(name, Qt::Key_Return);
    afterFolder = CutOnceSettled(dialog, 1);  // the data file alone
    auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    types->setCurrentIndex(1);  // every file
    emit types->activated(1);
    afterFilter = CutOnceSettled(dialog, 3);
    dialog.reject();
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = start.path();
  dialog.Execute();
  EXPECT_TRUE(afterFolder.isEmpty())
      << "after a typed folder: " << afterFolder.join(", ").toStdString();
  EXPECT_TRUE(afterFilter.isEmpty())
      << "after a filter change: " << afterFilter.join(", ").toStdString();
}

TEST(FileDialogTidinessTest, AtItsOpeningSizeEveryColumnButTheNameShowsWholeForALongName) {
  TempDir dir;
  // 52 characters, as long as a survey's file names get.
  const std::string name =
      "令和八年度全国生活実態調査第二回追跡調査結果集計用個票データ大阪府版最終確定版公開用分";
  dir.Write(name + ".dat", std::string(1234567, 'x'));
  QStringList cut;
  bool widened = false;
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    auto* types = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    types->setCurrentIndex(1);  // every file
    emit types->activated(1);
    cut = CutOnceSettled(dialog, 1);
    // Made wider, the dialog has room for the whole name.
    dialog.resize(1400, 640);
    auto& view = *dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    widened = QTest::qWaitFor(
        [&] {
          return view.columnWidth(0) >=
                     static_cast<QAbstractItemView&>(view).sizeHintForColumn(0) &&
                 CutColumns(view).isEmpty();
        },
        5000);
    dialog.reject();
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = dir.path();
  dialog.Execute();
  EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
  EXPECT_TRUE(widened) << "the name column did not take the room a wider dialog gave";
}

TEST(FileDialogTidinessTest, ANameTypedAfterATypedFolderIsTakenInThatFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("dlg"));
  const std::string wanted = dir.Write("dlg/small.dat", "1\n");
  QString leftInTheBox = QStringLiteral("(never looked at)");
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->selectAll();
    QTest::keyClicks(name, QString::fromStdString(dir.PathOf("dlg")));
    QTest::keyClick(name, Qt::Key_Return);
    const QString folder = QString::fromStdString(dir.PathOf("dlg"));
    static_cast<void>(QTest::qWaitFor(
        [&] { return dialog.directory().absolutePath() == folder && name->text().isEmpty(); },
        5000));  // judged below
    leftInTheBox = name->text();
    QTest::keyClicks(name, QStringLiteral("small.dat"));
    QTest::keyClick(name, Qt::Key_Return);
    // A dialog that did not take it is closed, and counts as not accepted.
    if (!QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000)) dialog.reject();
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = dir.path();
  const bool accepted = dialog.Execute();
  EXPECT_EQ(leftInTheBox.toStdString(), "") << "the name box after the folder was entered";
  EXPECT_TRUE(accepted);
  EXPECT_EQ(dialog.FileName, wanted);
}

// Waits until the dialog's file model has read `folder` whole, with `entries` names in it, as the
// list and the completion list offer them; false after 5 s.
bool ListedOnceRead(QFileDialog& dialog, const std::string& folder, int entries) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  return model != nullptr && QTest::qWaitFor(
                                 [&] {
                                   const QModelIndex index =
                                       model->index(QString::fromStdString(folder));
                                   if (index.isValid() && model->canFetchMore(index)) {
                                     model->fetchMore(index);
                                   }
                                   return index.isValid() && model->rowCount(index) == entries;
                                 },
                                 5000);
}

QWidget* CompletionListOf(QFileDialog& dialog) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  return name->completer() != nullptr ? name->completer()->popup() : nullptr;
}

// Types `text` at the end of the name box, as keys, until the completion list shows.
bool TypeUntilTheListShows(QFileDialog& dialog, const QString& text) {
  auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  name->clear();
  QTest::keyClicks(name, text);
  return QTest::qWaitFor(
      [&] {
        QWidget* list = CompletionListOf(dialog);
        return list != nullptr && list->isVisible();
      },
      5000);
}

TEST(FileDialogTidinessTest, TheCompletionListGoesWithTheDialog) {
  // Left up after the dialog, even for the moment a busy machine takes to put the dialog away,
  // the list took the user's next click, meant for the main window.
  TempDir dir;
  dir.Write("small.dat", "1\n");
  dir.Write("smaller.dat", "1\n");
  bool listShown = false, listAfterTheDialog = true;
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    EXPECT_TRUE(ListedOnceRead(dialog, dir.path(), 2));
    listShown = TypeUntilTheListShows(dialog, QString::fromStdString(dir.path()) + "/sma");
    dialog.reject();
    listAfterTheDialog = CompletionListOf(dialog)->isVisible();  // no event handled since
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = dir.path();
  dialog.Execute();
  ASSERT_TRUE(listShown) << "the completion list never came up";
  EXPECT_FALSE(listAfterTheDialog);
}

TEST(FileDialogTidinessTest, EnterOnATypedFolderClosesTheCompletionList) {
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("folder-one"));
  std::filesystem::create_directory(dir.PathOf("folder-two"));
  // Something the list could offer again in the folder entered.
  dir.Write("folder-one/inner-a.dat", "");
  dir.Write("folder-one/inner-b.dat", "");
  bool listShown = false, listStillShown = true;
  QString entered;
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    EXPECT_TRUE(ListedOnceRead(dialog, dir.path(), 2));
    listShown = TypeUntilTheListShows(dialog, QString::fromStdString(dir.path()) + "/folder-o");
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QTest::keyClicks(name, "ne");
    QTest::keyClick(CompletionListOf(dialog), Qt::Key_Return);
    const QString wanted = QString::fromStdString(dir.PathOf("folder-one"));
    static_cast<void>(QTest::qWaitFor([&] { return dialog.directory().absolutePath() == wanted; },
                                      5000));  // judged below
    entered = dialog.directory().absolutePath();
    // The list closes once the dialog has done with the Enter, and stays closed once the new
    // folder has been read.
    QWidget* list = CompletionListOf(dialog);
    static_cast<void>(QTest::qWaitFor([&] { return !list->isVisible(); }, 5000));
    EXPECT_TRUE(ListedOnceRead(dialog, wanted.toStdString(), 2));
    listStillShown = list->isVisible();
    dialog.reject();
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = dir.path();
  dialog.Execute();
  ASSERT_TRUE(listShown) << "the completion list never came up";
  EXPECT_EQ(entered, QString::fromStdString(dir.PathOf("folder-one")));
  EXPECT_FALSE(listStillShown);
}

// What an open dialog on `dir` (`entries` names the list offers there) gave after `typed` was
// typed into its name box until the completion list showed, and `keys` were pressed in the list
// (or in the dialog, should the list have gone). A dialog that did not take them is closed after
// 5 s, and counts as not accepted.
struct ListOutcome {
  bool listShown = false;
  bool accepted = false;
  std::string fileName;
};
ListOutcome KeysInTheCompletionList(const TempDir& dir, int entries, const std::string& typed,
                                    std::initializer_list<Qt::Key> keys) {
  ListOutcome outcome;
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    EXPECT_TRUE(ListedOnceRead(dialog, dir.path(), entries));
    outcome.listShown = TypeUntilTheListShows(dialog, QString::fromStdString(typed));
    for (const Qt::Key key : keys) {
      QWidget* list = CompletionListOf(dialog);
      QTest::keyClick(list->isVisible() ? list : modal, key);
    }
    static_cast<void>(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));  // judged below
    if (dialog.isVisible()) dialog.reject();
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = dir.path();
  outcome.accepted = dialog.Execute();
  outcome.fileName = dialog.FileName;
  return outcome;
}

TEST(FileDialogTidinessTest, OneEnterAcceptsATypedPathWhileTheCompletionListShows) {
  TempDir dir;
  dir.Write("big.dat", "1\n");
  dir.Write("big.dat.old", "1\n");
  const ListOutcome outcome =
      KeysInTheCompletionList(dir, 1, dir.PathOf("big.dat"), {Qt::Key_Return});
  ASSERT_TRUE(outcome.listShown) << "the completion list never came up";
  EXPECT_TRUE(outcome.accepted);
  EXPECT_EQ(outcome.fileName, dir.PathOf("big.dat"));
}

// An entry chosen in the list with the arrow keys is what one Enter accepts.
TEST(FileDialogTidinessTest, EnterAcceptsTheEntryChosenInTheCompletionList) {
  TempDir dir;
  dir.Write("survey-2025.dat", "1\n");
  dir.Write("survey-2026.dat", "1\n");
  const ListOutcome outcome =
      KeysInTheCompletionList(dir, 2, dir.PathOf("survey-"), {Qt::Key_Down, Qt::Key_Return});
  ASSERT_TRUE(outcome.listShown) << "the completion list never came up";
  EXPECT_TRUE(outcome.accepted);
  EXPECT_TRUE(outcome.fileName == dir.PathOf("survey-2025.dat") ||
              outcome.fileName == dir.PathOf("survey-2026.dat"))
      << outcome.fileName;
}

// The name box loses its focus for a moment, as it may while the completion list closes on a
// loaded machine; a whole path typed meanwhile is still what one Enter accepts, though the dialog
// shows another folder.
TEST(FileDialogTidinessTest, APathTypedWhileTheNameBoxLacksFocusIsAcceptedByOneEnter) {
  TempDir shown, other;
  other.Write("big.dat", "1\n");
  QString whenTyped;
  bool stillOpen = true;
  WhenModal([&](QWidget* modal) {
    auto& dialog = *qobject_cast<QFileDialog*>(modal);
    EXPECT_TRUE(ListedOnceRead(dialog, shown.path(), 0));
    auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    modal->findChild<QTreeView*>(QStringLiteral("treeView"))->setFocus();
    QTest::keyClicks(name, QString::fromStdString(other.PathOf("big.dat")));
    // The typed file's folder read in, as the dialog reads it to select the typed name.
    EXPECT_TRUE(ListedOnceRead(dialog, other.path(), 1));
    QCoreApplication::processEvents();
    whenTyped = name->text();
    QTest::keyClick(name, Qt::Key_Return);
    static_cast<void>(QTest::qWaitFor([&] { return !dialog.isVisible(); }, 5000));  // judged below
    stillOpen = dialog.isVisible();
    if (stillOpen) dialog.reject();
  });
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  dialog.InitialDir = shown.path();
  const bool accepted = dialog.Execute();
  EXPECT_EQ(whenTyped, QString::fromStdString(other.PathOf("big.dat")));
  EXPECT_FALSE(stillOpen);
  EXPECT_TRUE(accepted);
  EXPECT_EQ(dialog.FileName, other.PathOf("big.dat"));
}

}  // namespace
}  // namespace kolvarin

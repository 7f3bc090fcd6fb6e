/*
 * Drives the real main window and its dialogs the way a user would and checks what they show,
 * write and remember. A click on a button that opens a dialog does not return until the dialog is
 * closed, so a test first arms its reaction with WhenModal and clicks afterwards; the reaction
 * runs inside the dialog's loop and must end it. ConfirmFileDialog and DismissMessage are shared
 * reactions, and nesting them follows a conversion from save dialog to final message. Tests that
 * open the About box point the global AboutBox at a local one and clear it before they end.
 */
#include <sys/inotify.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QComboBox>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QToolTip>
#include <QUrl>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildForm.h"
#include "DesignedComponents.h"
#include "FormDesign.h"
#include "Geometry.h"
#include "MethodDesigns.h"
#include "ModalDriver.h"
#include "QtPrinting.h"
#include "TempDir.h"
#include "Unit1.h"
#include "Unit2.h"

namespace kolvarin {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WhenModal;

// Gives the text a user reads on a widget, in the form the design table has it. A combo box gives
// its entries one per line, so "sas->csv" and "sas->spss" become "sas->csv\nsas->spss"; a widget
// of another class gives a null string, which compares equal to an empty one.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* button = qobject_cast<QPushButton*>(widget)) return button->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items.join('\n');
  }
  return {};
}

// The answer goes to inherits(), which also accepts subclasses. A kind without a case of its own
// falls back to QWidget, so for it the class check passes with any widget.
const char* QtClassOf(ComponentKind kind) {
  switch (kind) {
    case ComponentKind::kLabel:
      return "QLabel";
    case ComponentKind::kEdit:
      return "QLineEdit";
    case ComponentKind::kButton:
      return "QPushButton";
    case ComponentKind::kComboBox:
      return "QComboBox";
    default:
      return "QWidget";
  }
}

// Each component as the window is meant to have it.
class MainWindowComponentTest : public ::testing::TestWithParam<test::DesignedComponent> {};

TEST_P(MainWindowComponentTest, HasItsKindPlaceAndText) {
  const test::DesignedComponent& c = GetParam();
  TForm1 form;
  auto* widget = form.findChild<QWidget*>(QString::fromUtf8(c.name));
  ASSERT_NE(widget, nullptr);
  EXPECT_TRUE(widget->inherits(QtClassOf(c.kind))) << widget->metaObject()->className();
  test::ExpectDesignedGeometry(*widget, QRect(c.left, c.top, c.width, c.height));
  EXPECT_EQ(TextOf(widget), QString::fromUtf8(c.text));
  if (auto* button = qobject_cast<QPushButton*>(widget)) {
    // Enter must not press a button that lacks the focus, and Qt would turn an '&' in the text
    // into a keyboard mnemonic.
    EXPECT_FALSE(button->isDefault());
    EXPECT_FALSE(button->autoDefault());
    EXPECT_FALSE(button->text().contains('&'));
  }
}

INSTANTIATE_TEST_SUITE_P(Form1, MainWindowComponentTest,
                         ::testing::ValuesIn(test::kForm1Components),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MainWindowTest, WindowSettings) {
  TForm1 form;
  EXPECT_EQ(form.windowTitle(), "kolvarin ver0.1");
  EXPECT_EQ(form.size(), QSize(332, 123));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the window can be resized";
  EXPECT_EQ(form.pos(), QPoint(256, 107));
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_EQ(form.font().family(), "ＭＳ Ｐゴシック");
  EXPECT_EQ(form.font().pixelSize(), 12);
  // font() gives the face asked for, QFontInfo the one found for it; the window must be drawn in
  // an IPA face although it names another.
  EXPECT_TRUE(QFontInfo(form.font()).family().startsWith("IPA"))
      << QFontInfo(form.font()).family().toStdString();

  EXPECT_TRUE(form.Edit1->isReadOnly());
  EXPECT_TRUE(form.Edit2->isReadOnly());
  EXPECT_FALSE(form.ComboBox1->isEditable());
  EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
  EXPECT_EQ(form.ComboBox1->currentText(), "");
}

TEST(MainWindowTest, TabOrder) {
  TForm1 form;
  std::vector<QWidget*> order;
  QWidget* widget = form.Edit1;
  // The focus chain is a ring through the window's widgets, so the walk starts at Edit1 and ends
  // when it comes back there; testing at the end lets it begin at all. Widgets without the
  // TabFocus bit, which Tab passes over, stay out of the list.
  do {
    if (widget->focusPolicy() & Qt::TabFocus) order.push_back(widget);
    widget = widget->nextInFocusChain();
  } while (widget != form.Edit1);
  EXPECT_EQ(order, (std::vector<QWidget*>{form.Edit1, form.Edit2, form.Button1, form.Button2,
                                          form.Button3, form.Button4, form.ComboBox1}));
}

// Types `name` into the file dialog that is up, optionally picks a filter entry, and confirms.
void ConfirmFileDialog(QWidget* modal, const QString& name, const QString& filter = {}) {
  auto* dialog = qobject_cast<QFileDialog*>(modal);
  ASSERT_NE(dialog, nullptr);
  if (!filter.isEmpty()) dialog->selectNameFilter(filter);
  auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(edit, nullptr);
  // Typed into the focused box, as a user would: the dialog then lets go of a file selected in
  // its list.
  QApplication::setActiveWindow(dialog);
  edit->setFocus();
  edit->setText(name);
  // setText() does not emit textEdited, the signal that stands for typing, so it is sent by hand.
  emit edit->textEdited(name);
  static_cast<QDialog*>(dialog)->accept();
}

// One button together with the edit it fills. Pointers to members let the same test run on each
// pair with a fresh form.
struct Chooser {
  const char* name;
  QPushButton* TForm1::*button;
  QLineEdit* TForm1::*edit;
  QString filters;
};

void PrintTo(const Chooser& c, std::ostream* out) { *out << c.name; }

class FileChooserTest : public ::testing::TestWithParam<Chooser> {
 protected:
  TempDir dir_;
  TForm1 form_;
};

// Enter and the keypad's Enter on a focused button press it, as Space does: each opens its dialog
// (the convert button, with no method chosen, its message).
TEST(MainWindowKeysTest, EnterOnAFocusedButtonPressesIt) {
  TForm1 form;
  TAboutBox about;
  AboutBox = &about;
  for (QPushButton* button : {form.Button1, form.Button2, form.Button3, form.Button4}) {
    for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::KeypadModifier}) {
      // The main key sends Key_Return, the keypad's sends Key_Enter with the keypad modifier; four
      // buttons and two keys make eight presses.
      const Qt::Key key = modifier == Qt::NoModifier ? Qt::Key_Return : Qt::Key_Enter;
      bool opened = false;
      WhenModal([&](QWidget* modal) {
        opened = true;
        static_cast<QDialog*>(modal)->done(QDialog::Rejected);
      });
      QTest::keyClick(button, key, modifier);
      EXPECT_TRUE(opened) << button->objectName().toStdString() << " " << key;
      // If a press opened nothing, its reaction is still waiting and would answer the dialog of
      // the next round.
      test::ForgetPendingActions();
    }
  }
  AboutBox = nullptr;
}

TEST_P(FileChooserTest, ConfirmedNameArrivesAndCancelKeepsIt) {
  const Chooser& c = GetParam();
  QLineEdit* edit = form_.*c.edit;
  const QString existing = QString::fromStdString(dir_.Write("input.txt", "x"));

  QStringList filtersSeen;
  // The box is expected to be empty, so the starting text must be something else, or a dialog that
  // never came would pass.
  QString nameBoxSeen = "not seen";
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    filtersSeen = dialog->nameFilters();
    nameBoxSeen = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    ConfirmFileDialog(modal, existing);
  });
  (form_.*c.button)->click();
  EXPECT_EQ(edit->text(), existing);
  EXPECT_EQ(filtersSeen.join('|'), c.filters);
  EXPECT_EQ(nameBoxSeen, "");

  WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  (form_.*c.button)->click();
  EXPECT_EQ(edit->text(), existing);

  // The open dialog does not insist that the file exists.
  const QString missing = QString::fromStdString(dir_.PathOf("missing.dat"));
  WhenModal([&](QWidget* modal) { ConfirmFileDialog(modal, missing); });
  (form_.*c.button)->click();
  EXPECT_EQ(edit->text(), missing);
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, FileChooserTest,
    ::testing::Values(Chooser{"DataFile", &TForm1::Button1, &TForm1::Edit1,
                              "SASデータファイル(*.dat)|すべてのファイル(*.*)"},
                      Chooser{"DefinitionFile", &TForm1::Button2, &TForm1::Edit2,
                              "データ定義ファイル(*.def)|すべてのファイル(*.*)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FileChooserFilterTest, EntriesFilterByTheirOwnPatterns) {
  TForm1 form;
  QStringList shown, afterChoosingAll;
  WhenModal([&](QWidget* modal) {
    auto* model = modal->findChild<QFileSystemModel*>();
    auto* combo = modal->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    ASSERT_TRUE(model && combo);
    shown = model->nameFilters();
    // setCurrentIndex() does not emit the signals of a user's choice, and the dialog acts on
    // those, so they are sent by hand.
    combo->setCurrentIndex(1);
    emit combo->activated(1);
    emit combo->textActivated(combo->currentText());
    afterChoosingAll = model->nameFilters();
    static_cast<QDialog*>(modal)->reject();
  });
  form.Button1->click();
  EXPECT_EQ(shown, QStringList{"*.dat"});
  EXPECT_EQ(afterChoosingAll, QStringList{"*"}) << "all files, also those without a dot";
}

// Three openings in a row. The first ends on the all-files entry, the second shows it on the other
// button, moves to another entry and is cancelled, and the third still shows the all-files entry:
// a confirmed dialog passes its entry on, a cancelled one does not.
TEST(FileChooserFilterTest, EntryEndedOnCarriesToTheOtherButtonButNotAfterACancel) {
  TempDir dir;
  TForm1 form;
  const QString path = QString::fromStdString(dir.Write("plain", "x"));
  WhenModal([&](QWidget* modal) { ConfirmFileDialog(modal, path, "すべてのファイル(*.*)"); });
  form.Button1->click();
  EXPECT_EQ(form.Edit1->text(), path);

  QString shown;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    shown = dialog->selectedNameFilter();
    dialog->selectNameFilter("データ定義ファイル(*.def)");
    dialog->reject();
  });
  form.Button2->click();
  EXPECT_EQ(shown, "すべてのファイル(*.*)");

  WhenModal([&](QWidget* modal) {
    shown = qobject_cast<QFileDialog*>(modal)->selectedNameFilter();
    static_cast<QDialog*>(modal)->reject();
  });
  form.Button1->click();
  EXPECT_EQ(shown, "すべてのファイル(*.*)");
}

// What a message box showed. The text starts empty, so comparing it also tells whether a box came
// up at all.
struct Dismissed {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QStringList buttons;
  bool waitCursor = false;
};

// Dismisses the message box that comes up above `under`, recording what it showed.
void DismissMessage(Dismissed& seen, QWidget* under = nullptr) {
  // Arms the reaction and returns at once. seen is filled later, during the click that follows, so
  // it must live until that click returns.
  WhenModal(
      [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        seen.text = box->text();
        seen.title = box->windowTitle();
        seen.icon = box->icon();
        for (QAbstractButton* button : box->buttons()) seen.buttons << button->text();
        // Read while the box is up: the user must not be asked to click OK under a wait cursor.
        seen.waitCursor = QApplication::overrideCursor() != nullptr;
        QTest::keyClick(box, Qt::Key_Escape);
      },
      under);
}

TEST(ConversionTest, EndToEndThroughTheWindow) {
  TempDir dir;
  TForm1 form;
  const QString data = QString::fromStdString(dir.Write("survey.dat", "AB 1.5\r\nCD 2.0\r\n"));
  const QString definition = QString::fromStdString(dir.Write("survey.def", "213\r\n"));
  const QString output = QString::fromStdString(dir.PathOf("survey-out.dat"));

  WhenModal([&](QWidget* modal) { ConfirmFileDialog(modal, data); });
  form.Button1->click();
  WhenModal([&](QWidget* modal) { ConfirmFileDialog(modal, definition); });
  form.Button2->click();
  form.ComboBox1->setCurrentIndex(1);
  ASSERT_EQ(form.ComboBox1->currentText(), "sas->spss");

  QStringList saveFilters;
  Dismissed seen;
  WhenModal([&](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    saveFilters = dialog->nameFilters();
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    ConfirmFileDialog(modal, output);
    // Armed from within the save dialog's reaction, because the message is the next modal window,
    // and it comes only after this reaction has returned.
    DismissMessage(seen);
  });
  form.Button3->click();

  EXPECT_EQ(saveFilters, QStringList{"タブ区切りファイル(*.dat)"});
  EXPECT_EQ(seen.text, "complete!");
  EXPECT_EQ(seen.title, "kolvarin");
  EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
  EXPECT_EQ(seen.buttons, QStringList{"OK"});
  EXPECT_FALSE(seen.waitCursor);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // The record "AB 1.5" under the layout "213" gives AB, an empty field, 15 without its point and
  // two more empty fields, so each row ends with two tabs. The csv method gives the same fields
  // with commas: "AB,,15,,".
  EXPECT_EQ(ReadFileBytes(output.toStdString()), "AB\t\t15\t\t\r\nCD\t\t20\t\t\r\n");

  // The second conversion proposes the output path confirmed last.
  QStringList proposed;
  WhenModal([&](QWidget* modal) {
    proposed = qobject_cast<QFileDialog*>(modal)->selectedFiles();
    static_cast<QDialog*>(modal)->reject();
  });
  form.Button3->click();
  EXPECT_EQ(proposed, QStringList{output});
}

TEST(ConversionTest, NoMethodSaysSo) {
  TForm1 form;
  Dismissed seen;
  DismissMessage(seen);
  form.Button3->click();
  EXPECT_EQ(seen.text, "変換方法を選択してください");
}

// Watches a folder for files opened in it.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& folder)
      : watch_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    // Either failure, of the watch itself or of adding the folder, ends with watch_ at -1, so
    // Watching() answers for both and the destructor has nothing left to close.
    if (watch_ >= 0 && ::inotify_add_watch(watch_, folder.c_str(), IN_OPEN) < 0) {
      ::close(watch_);
      watch_ = -1;
    }
  }
  ~OpenWatch() {
    if (watch_ >= 0) ::close(watch_);
  }
  bool Watching() const { return watch_ >= 0; }
  // Drains the events queued so far. The descriptor does not block, so read() returns -1 once the
  // queue is empty and the loop ends. Reading removes events, so an event is reported by a single
  // call.
  QStringList Opened() const {
    QStringList opened;
    alignas(inotify_event) char events[4096];
    for (ssize_t size; (size = ::read(watch_, events, sizeof events)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        // An event with no name concerns the folder itself, which a dialog has to open to list it;
        // those are skipped.
        if (event->len > 0) opened << QString::fromUtf8(event->name);
        // Records differ in length: the header is followed by len bytes of padded name. For
        // "a.dat" that is 16 + 16 = 32 bytes to the next record.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return opened;
  }

 private:
  int watch_;
};

// Each name the dialog lists, with its type column, once it has painted them all.
QMap<QString, QString> ListedKinds(TFileDialog& dialog, std::size_t expected) {
  // Filled from within the dialog and returned once Execute() ends. A QMap keeps its keys sorted,
  // so callers can compare names without regard to the order on disk.
  QMap<QString, QString> listed;
  WhenModal([&](QWidget* modal) {
    auto* view = modal->findChild<QAbstractItemView*>(QStringLiteral("treeView"));
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    // The model reads the folder on another thread, so rows come in over time. The wait is at most
    // 100 times 50 ms, 5 s; after that the list is taken as it stands.
    for (int wait = 0;
         wait < 100 && static_cast<std::size_t>(model->rowCount(view->rootIndex())) < expected;
         ++wait) {
      QTest::qWait(50);
    }
    QTest::qWait(100);  // painted, sizes and kinds asked for
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row) {
      for (int column = 0; column < model->columnCount(root); ++column) {
        // Asks for the cells as painting the list would, so that reading a file for its kind would
        // happen here, while the caller's watch is on.
        model->index(row, column, root).data();
      }
      listed.insert(model->index(row, 0, root).data().toString(),
                    model->index(row, 2, root).data().toString());
    }
    static_cast<QDialog*>(modal)->reject();
  });
  dialog.Execute();
  return listed;
}

// What the dialogs list in a folder of several kinds: only the entry's kind and the folders, and
// not a byte of any file read to name its kind (each would be a wait on a network folder).
TEST(FileDialogListingTest, ListsOnlyItsKindAndOpensNoFile) {
  TempDir dir;
  for (const char* name : {"a.dat", "b.def", "結果.csv"}) dir.Write(name, "AB 1.5\n");
  std::filesystem::create_directory(dir.PathOf("sub"));
  // Set up after the files are written, or their creation would be counted as openings.
  const OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.Watching());

  TSaveDialog dialog;
  dialog.Filter = "タブ区切りファイル(*.dat)|*.dat";
  dialog.InitialDir = dir.path();
  const QStringList listed = ListedKinds(dialog, 2).keys();
  EXPECT_EQ(listed, (QStringList{"a.dat", "sub"}));
  EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(' ').toStdString();
}

// The dialogs draw in the main window's proportional face, whatever the locale would choose.
TEST(FileDialogListingTest, DrawsInTheFormsFace) {
  TForm1 form;
  TOpenDialog dialog;
  dialog.Filter = form1::kDataFileFilter;
  QString family = "not seen";
  // Starts at the wrong value, like the family above, so both checks fail if the dialog never
  // comes.
  bool fixedPitch = true;
  WhenModal([&](QWidget* modal) {
    const QFontInfo info(modal->findChild<QAbstractItemView*>(QStringLiteral("treeView"))->font());
    family = info.family();
    fixedPitch = info.fixedPitch();
    static_cast<QDialog*>(modal)->reject();
  });
  dialog.Execute();
  EXPECT_EQ(family, QFontInfo(form.font()).family());
  EXPECT_FALSE(fixedPitch);
}

// Our own kinds are named as the dialogs' filters name them, from the name alone; a .dat is the
// tab-separated output in the dialog that saves one.
TEST(FileDialogListingTest, TheTypeColumnNamesOurKinds) {
  TempDir dir;
  for (const char* name : {"a.dat", "b.DEF", "結果.csv", "notes.kolvarin-unknown"}) {
    dir.Write(name, "AB 1.5\n");
  }
  const OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.Watching());

  TOpenDialog open;
  open.Filter = form1::kDataFileFilter;
  open.FilterIndex = 2;  // every file
  open.InitialDir = dir.path();
  const QMap<QString, QString> kinds = ListedKinds(open, 4);
  EXPECT_EQ(kinds.value("a.dat"), "SASデータファイル");
  EXPECT_EQ(kinds.value("b.DEF"), "データ定義ファイル");
  EXPECT_EQ(kinds.value("結果.csv"), "csvファイル");
  EXPECT_NE(kinds.value("notes.kolvarin-unknown"), "");
  EXPECT_NE(kinds.value("notes.kolvarin-unknown"), "SASデータファイル");

  TSaveDialog save;
  save.Filter = kSaveDialogDesigns[1].filter;
  save.InitialDir = dir.path();
  // The same a.dat that was a SASデータファイル in the open dialog is a タブ区切りファイル here: the name depends
  // on the dialog too, not on the extension alone.
  EXPECT_EQ(ListedKinds(save, 1).value("a.dat"), "タブ区切りファイル");
  EXPECT_TRUE(watch.Opened().isEmpty()) << watch.Opened().join(' ').toStdString();
}

TEST(ConversionTest, SaveDialogAddsTheExtensionOfItsFilterAndAsksNothing) {
  TempDir dir;
  TForm1 form;
  form.Edit1->setText(QString::fromStdString(dir.Write("a.dat", "x\n")));
  form.Edit2->setText(QString::fromStdString(dir.Write("a.def", "1\n")));
  // Method 0 saves csv and method 1 dat: "typed" becomes "typed.csv" and "typed2" becomes
  // "typed2.dat". The third round types the name the first one wrote, so its file is already
  // there.
  for (const auto& [method, name, expected] :
       {std::tuple{0, "typed", "typed.csv"}, std::tuple{1, "typed2", "typed2.dat"},
        // An existing file is replaced with no question before it.
        std::tuple{0, "typed.csv", "typed.csv"}}) {
    form.ComboBox1->setCurrentIndex(method);
    Dismissed seen;
    WhenModal([&, name = name](QWidget* modal) {
      ConfirmFileDialog(modal, QString::fromStdString(dir.PathOf(name)));
      DismissMessage(seen);
    });
    form.Button3->click();
    // A question about replacing the file would be the next modal window, and its text would land
    // here instead.
    EXPECT_EQ(seen.text, "complete!");
    EXPECT_EQ(form.SaveDialog1.FileName, dir.PathOf(expected));
  }
}

TEST(PathTest, LongPathShowsItsStartAndAllOfItInTheTooltip) {
  TempDir dir;
  TForm1 form;
  const QString path = QString::fromStdString(
      dir.Write("a-rather-long-name-for-the-survey-of-household-spending-2026.dat", "x"));
  WhenModal([&](QWidget* modal) { ConfirmFileDialog(modal, path); });
  form.Button1->click();
  EXPECT_EQ(form.Edit1->text(), path);
  // setText() leaves the cursor at the end, which scrolls a long path to its tail; at position 0
  // the start is in view.
  EXPECT_EQ(form.Edit1->cursorPosition(), 0);
  EXPECT_EQ(form.Edit1->toolTip(), path);

  // Asked for at the edit's right end, beside the buttons, the tip covers none of the controls.
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  const QPoint at(form.Edit1->width() - 2, form.Edit1->height() - 2);
  QHelpEvent ask(QEvent::ToolTip, at, form.Edit1->mapToGlobal(at));
  QApplication::sendEvent(form.Edit1, &ask);
  QWidget* tip = nullptr;
  // QTipLabel is a class private to Qt, so it is looked for by name among the top-level widgets,
  // for at most 50 times 20 ms, 1 s.
  for (int wait = 0; wait < 50 && tip == nullptr; ++wait) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel") && window->isVisible()) tip = window;
    }
    if (tip == nullptr) QTest::qWait(20);
  }
  ASSERT_NE(tip, nullptr);
  for (QWidget* control : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The tip is a window of its own with its geometry in screen coordinates, so the controls are
    // mapped to the screen before comparing.
    const QRect place(control->mapToGlobal(QPoint(0, 0)), control->size());
    EXPECT_FALSE(place.intersects(tip->geometry())) << control->objectName().toStdString();
  }
  QToolTip::hideText();
}

TEST(PathTest, OpenDialogStartsBesideTheChosenFileOrWhereTheLastOneWasChosen) {
  TempDir first, second;
  TForm1 form;
  const QString inFirst = QString::fromStdString(first.Write("a.dat", "x"));
  const QString inSecond = QString::fromStdString(second.Write("b.def", "1"));
  // Edit1 points into the first folder and the file confirmed below lies in the second, which
  // keeps the two rules for the starting folder apart.
  form.Edit1->setText(inFirst);
  QString startedIn;
  WhenModal([&](QWidget* modal) {
    startedIn = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
    ConfirmFileDialog(modal, inSecond);
  });
  form.Button1->click();
  EXPECT_EQ(startedIn, QString::fromStdString(first.path()));

  // The definition edit is empty: the dialog starts where the last file was chosen.
  WhenModal([&](QWidget* modal) {
    startedIn = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
    static_cast<QDialog*>(modal)->reject();
  });
  form.Button2->click();
  EXPECT_EQ(startedIn, QString::fromStdString(second.path()));
}

struct Drop {
  const char* name;
  std::vector<std::string> files;  // under the test folder; "folder" is a folder
  QString edit1, edit2;            // what the edits hold afterwards, by name
};

void PrintTo(const Drop& d, std::ostream* out) { *out << d.name; }

class DropTest : public ::testing::TestWithParam<Drop> {};

TEST_P(DropTest, FillsTheEditsByName) {
  const Drop& d = GetParam();
  TempDir dir;
  std::filesystem::create_directory(dir.PathOf("folder"));
  TForm1 form;
  // These texts tell an edit that was left alone from one that was cleared.
  form.Edit1->setText("before1");
  form.Edit2->setText("before2");
  QMimeData mime;
  QList<QUrl> urls;
  for (const std::string& name : d.files) {
    if (name != "folder") dir.Write(name, "x");
    urls << QUrl::fromLocalFile(QString::fromStdString(dir.PathOf(name)));
  }
  if (d.files.empty()) urls << QUrl("https://example.invalid/remote.dat");
  mime.setUrls(urls);

  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);

  // An empty name in the case means the edit keeps its old text. For DataFile, edit1 is the path
  // of survey.dat in the folder and edit2 stays "before2".
  const auto expected = [&](const QString& name, const char* before) {
    return name.isEmpty() ? QString(before)
                          : QString::fromStdString(dir.PathOf(name.toStdString()));
  };
  // The form may show itself as a drop target just when at least one edit would change.
  EXPECT_EQ(enter.isAccepted(), !d.edit1.isEmpty() || !d.edit2.isEmpty());
  EXPECT_EQ(form.Edit1->text(), expected(d.edit1, "before1"));
  EXPECT_EQ(form.Edit2->text(), expected(d.edit2, "before2"));
  EXPECT_EQ(form.ComboBox1->currentIndex(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DropTest,
    ::testing::Values(Drop{"DataFile", {"survey.dat"}, "survey.dat", ""},
                      Drop{"AnyOtherName", {"survey.txt"}, "survey.txt", ""},
                      Drop{"DefinitionFile", {"layout.def"}, "", "layout.def"},
                      Drop{"DefinitionInCapitals", {"LAYOUT.DEF"}, "", "LAYOUT.DEF"},
                      Drop{
                          "BothTogether", {"layout.def", "survey.dat"}, "survey.dat", "layout.def"},
                      Drop{"TwoDataFilesIgnored", {"a.dat", "b.dat"}, "", ""},
                      Drop{"ThreeFilesIgnored", {"a.dat", "b.def", "c.dat"}, "", ""},
                      Drop{"FolderIgnored", {"folder"}, "", ""},
                      Drop{"RemoteFileIgnored", {}, "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AccessibilityTest, BoxesAreNamedByTheirLabels) {
  TForm1 form;
  // The boxes carry no caption of their own, so a screen reader has to be given the label's text
  // as their name.
  for (const auto& [widget, name] : {std::pair<QWidget*, QString>{form.Edit1, "SASデータファイル"},
                                     {form.Edit2, "データ定義ファイル"},
                                     {form.ComboBox1, "変換方法"}}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), name);
  }
}

TEST(AccessibilityTest, TheTwoFileButtonsAreToldApart) {
  TForm1 form;
  for (const auto& [button, description] :
       {std::pair<QWidget*, QString>{form.Button1, "SASデータファイルを選択"},
        {form.Button2, "データ定義ファイルを選択"}}) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(accessible, nullptr);
    // Both buttons read 選択, so the description is what tells a screen reader's user which file is
    // meant.
    EXPECT_EQ(accessible->text(QAccessible::Name), "選択");
    EXPECT_EQ(accessible->text(QAccessible::Description), description);
  }
}

TEST(MethodListTest, RowsFitTheirTextAndTheListDropsDownBelow) {
  TForm1 form;
  form.show();
  const QAbstractItemView* view = form.ComboBox1->view();
  const QModelIndex first = form.ComboBox1->model()->index(0, 0);
  EXPECT_GE(view->sizeHintForIndex(first).height(), 12);
  EXPECT_GE(view->sizeHintForIndex(first).height(), form.ComboBox1->fontMetrics().height());
  // With this hint on, Qt lays the list over the box with the current row on top of it; off, the
  // list opens below.
  EXPECT_FALSE(
      form.ComboBox1->style()->styleHint(QStyle::SH_ComboBox_Popup, nullptr, form.ComboBox1));
  // With the second row current, a list laid over the box would have to start above it, so an
  // overlap cannot go unnoticed.
  form.ComboBox1->setCurrentIndex(1);
  form.ComboBox1->showPopup();
  const QWidget* popup = view->window();
  // It may share the box's bottom edge, no more.
  const int lastRow = form.ComboBox1->mapToGlobal(QPoint(0, form.ComboBox1->height() - 1)).y();
  EXPECT_GE(popup->geometry().top(), lastRow) << "the list covers the box";
  form.ComboBox1->hidePopup();
}

TEST(AboutButtonTest, ShowsTheOneAboutBox) {
  TAboutBox box;
  AboutBox = &box;
  TForm1 form;
  // The second round shows that the box can be opened again after OK and that the same object
  // comes up, not a new one.
  for (int time = 0; time < 2; ++time) {
    QWidget* seen = nullptr;
    WhenModal([&](QWidget* modal) {
      seen = modal;
      static_cast<TAboutBox*>(modal)->OKButton->click();
    });
    form.Button4->click();
    EXPECT_EQ(seen, &box);
    EXPECT_FALSE(box.isVisible());
  }
  AboutBox = nullptr;
}

}  // namespace
}  // namespace kolvarin

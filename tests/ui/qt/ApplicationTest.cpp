/*
 * Runs the application's message boxes and file dialogs for real and checks what the user would
 * see: texts, sizes, centring, fonts and the settings left behind. Each test that opens a window
 * first gives WhenModal a callback, then makes the blocking call. The callback copies what it
 * needs into locals and closes the window, and the expectations follow once the call has returned.
 * The tests rely on a QApplication that is already set up with the program's font, texts and
 * test-mode paths.
 */
#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "Application.h"
#include "FileDialog.h"
#include "ModalDriver.h"
#include "QtPrinting.h"
#include "ShowMessage.h"

namespace kolvarin {
namespace {

using test::WhenModal;

// A full stop is added only when the last byte is greater than '.' (0x2E). '-' (0x2D), '%' (0x25),
// '!' and the blank lie below it and stay bare, while '/' (0x2F) gets one. "エラー" ends in the UTF-8
// byte 0xBC, which counts as above only when compared unsigned. An empty message stays empty.
TEST(ExceptionTextTest, AddsAFullStopAfterBytesAboveIt) {
  const std::pair<const char*, QString> cases[] = {
      {"", ""},           {"boom", "boom."},     {"boom.", "boom."},
      {"boom!", "boom!"}, {"boom ", "boom "},    {"a-", "a-"},
      {"a/", "a/."},      {"エラー", "エラー."}, {"100%", "100%"}};
  for (const auto& [message, shown] : cases) EXPECT_EQ(ExceptionText(message), shown) << message;
}

TEST(ApplicationTest, ExceptionInAHandlerIsShownAndTheProgramGoesOn) {
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenModal([&](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    icon = box->icon();
    QTest::keyClick(box, Qt::Key_Return);
  });
  bool wentOn = false;
  // Thrown from a timer, the exception comes up inside the event loop, as one from a button's
  // handler would.
  QTimer::singleShot(0, [] { throw std::runtime_error("ファイルが壊れています"); });
  QTimer::singleShot(50, [&] {
    wentOn = true;
    // Without this exit, exec below would not return.
    QCoreApplication::exit(0);
  });
  QCoreApplication::exec();
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(text, "ファイルが壊れています.");
  EXPECT_EQ(title, "kolvarin");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

// One character from U+3000 up, where Japanese punctuation, kana and kanji begin, is enough, so a
// label that mixes in Latin letters or an access key still passes.
bool HasJapanese(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x3000; });
}

TEST(QtTextsTest, FileDialogSpeaksJapanese) {
  std::vector<std::pair<QString, QString>> seen;  // English original, what was shown
  WhenModal([&](QWidget* modal) {
    for (const auto& [name, english] :
         {std::pair{"lookInLabel", "Look in:"}, std::pair{"fileNameLabel", "File &name:"},
          std::pair{"fileTypeLabel", "Files of type:"}}) {
      if (auto* label = modal->findChild<QLabel*>(QLatin1String(name))) {
        seen.emplace_back(english, label->text());
      }
    }
    if (auto* buttons = modal->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
      for (QAbstractButton* button : buttons->buttons())
        seen.emplace_back("a button", button->text());
    }
    static_cast<QDialog*>(modal)->reject();
  });
  TOpenDialog dialog;
  dialog.Execute();
  // Three labels and two buttons. A child that is not found adds nothing to the list, so this
  // count is what keeps the loop below from passing on missing widgets.
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& [english, shown] : seen) {
    EXPECT_TRUE(HasJapanese(shown))
        << english.toStdString() << " is shown as " << shown.toStdString();
  }
}

TEST(FileDialogTest, OpensLargeEnoughInTheFolderItIsGiven) {
  const QString folder = QDir::tempPath();
  QSize size;
  QString shownFolder;
  WhenModal([&](QWidget* modal) {
    // Size and folder are read while the dialog is open, because it is out of reach once Execute
    // has returned.
    size = modal->size();
    shownFolder = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
    static_cast<QDialog*>(modal)->reject();
  });
  TOpenDialog dialog;
  dialog.InitialDir = folder.toStdString();
  dialog.Execute();
  EXPECT_GE(size.width(), 640);
  EXPECT_GE(size.height(), 420);
  EXPECT_EQ(shownFolder, QFileInfo(folder).absoluteFilePath());
}

TEST(MessageBoxTest, IsADialogWideEnoughForItsCaptionWithItsTextCentred) {
  bool shown = false;
  int width = 0, textMiddle = 0, buttonMiddle = 0;
  Qt::WindowFlags flags;
  Qt::Alignment alignment;
  WhenModal([&](QWidget* modal) {
    shown = true;
    width = modal->width();
    flags = modal->windowFlags();
    const auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QAbstractButton* ok = modal->findChild<QDialogButtonBox*>()->buttons().front();
    alignment = label->alignment();
    // Both centres are mapped into the dialog's own coordinates, since label and button may have
    // different parents, and can then be held against half its width.
    textMiddle = label->mapTo(modal, label->contentsRect().center()).x();
    buttonMiddle = ok->mapTo(modal, ok->rect().center()).x();
    QTest::keyClick(modal, Qt::Key_Return);
  });
  ShowMessage(QStringLiteral("complete!"));
  ASSERT_TRUE(shown);
  // The mask leaves the window type alone and strips the hint bits, which are checked separately
  // below.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
  EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  // Room for the caption "kolvarin" and a title bar's buttons, not the 104 pixels of old.
  EXPECT_GE(width, 160);
  EXPECT_TRUE(alignment & Qt::AlignHCenter);
  // Two pixels are allowed for the rounding of halved widths.
  EXPECT_LE(std::abs(textMiddle - width / 2), 2) << "the text is off centre";
  EXPECT_LE(std::abs(buttonMiddle - width / 2), 2) << "the button is off centre";
}

// The proportional IPA face, which stands in for the forms' font here, by its English or its
// Japanese name as the locale has it; fontconfig's own pick for Japanese under ja_JP is the
// fixed-width IPAGothic.
const QString kFormsFace = QStringLiteral("IPA P Gothic");

// QFontInfo gives the face actually found for the font, not the family asked for, so a missing
// font can't pass by its name. Both names of the face are folded into one, and any other family
// comes back as it is.
QString FaceOf(const QFont& font) {
  const QString family = QFontInfo(font).family();
  if (family == "IPAPGothic" || family == "IPA Pゴシック") return kFormsFace;
  return family;
}
QString FaceOf(const QWidget& widget) { return FaceOf(widget.font()); }

TEST(OneFaceTest, MessageBoxesMenusTooltipsAndCompletionListsUseTheFormsFace) {
  QString messageBox;
  WhenModal([&](QWidget* modal) {
    messageBox = FaceOf(*modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_label")));
    QTest::keyClick(modal, Qt::Key_Return);
  });
  ShowMessage(QStringLiteral("complete!"));
  EXPECT_EQ(messageBox, kFormsFace) << "the message box";

  QLineEdit edit;
  // createStandardContextMenu hands the menu over to the caller, hence the unique_ptr.
  const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
  EXPECT_EQ(FaceOf(*menu), kFormsFace) << "an edit's menu";
  EXPECT_EQ(FaceOf(QToolTip::font()), kFormsFace) << "a tooltip";
  QCompleter completer(QStringList{QStringLiteral("a")});
  EXPECT_EQ(FaceOf(*completer.popup()), kFormsFace) << "a completion list";

  // The file dialogs' lists, and their own menus, windows of their own.
  QString dialogList, dialogMenu;
  WhenModal([&](QWidget* modal) {
    dialogList = FaceOf(*modal->findChild<QAbstractItemView*>(QStringLiteral("treeView")));
    // As a child of the dialog the menu takes its font the way the dialog's own menus do. It is
    // destroyed at the end of the callback, before its parent, so it is not deleted twice.
    const std::unique_ptr<QMenu> listMenu(new QMenu(modal));
    dialogMenu = FaceOf(*listMenu);
    static_cast<QDialog*>(modal)->reject();
  });
  TOpenDialog().Execute();
  EXPECT_EQ(dialogList, kFormsFace) << "the open dialog's list";
  EXPECT_EQ(dialogMenu, kFormsFace) << "a menu over the open dialog";
}

TEST(SettingsTest, NothingIsWrittenIntoTheUsersOwnConfiguration) {
  // Qt's file dialog stores its state when it closes; in the tests that goes to the test folder.
  const QString home = qEnvironmentVariable("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
  // The state is noted before the dialog opens. A file that was there must keep its time, and one
  // that was not must not appear.
  const QFileInfo real(home + "/QtProject.conf");
  const bool existed = real.exists();
  const QDateTime modified = existed ? real.lastModified() : QDateTime();
  WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  TOpenDialog().Execute();
  // A new QFileInfo, because the first one may answer from what it cached before the dialog ran.
  const QFileInfo after(home + "/QtProject.conf");
  EXPECT_EQ(after.exists(), existed);
  if (existed) {
    EXPECT_EQ(after.lastModified(), modified);
  }
  EXPECT_TRUE(QStandardPaths::isTestModeEnabled());
  // Shows that the test folder really is a different place from the user's, without which the
  // unchanged file would prove little.
  EXPECT_NE(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation), home);
}

}  // namespace
}  // namespace kolvarin

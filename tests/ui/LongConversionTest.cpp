// A conversion that takes a while: its progress window, the ways to stop it, and a window that
// stays alive meanwhile.
#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FifoFeeder.h"
#include "ModalDriver.h"
#include "ProgressWindow.h"
#include "QtPrinting.h"
#include "TempDir.h"
#include "Unit1.h"

namespace kolvarin {
namespace {

using testing::FolderEntries;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WhenModal;
using testing::WhenShown;
using Names = std::vector<std::string>;

// SetUp writes this to out.csv, so finding the same bytes afterwards shows that a stopped run did
// not replace the file.
constexpr char kOld[] = "the old output\r\n";

// Records into a FIFO a little at a time, as a slow source gives them.
std::string Piece() {
  // Each record is 8 bytes, so the loop ends at exactly 2048 bytes, 256 whole records, and no
  // piece breaks off inside a record.
  std::string piece;
  while (piece.size() < 2048) piece += "AB 1.5\r\n";
  return piece;
}

// Looks the window up by its object name. The result is null while no such child exists, which
// Convert's polling takes as "not yet" and ExpectOldOutputAlone takes as "gone".
TProgressWindow* ProgressOf(TForm1& form) {
  return dynamic_cast<TProgressWindow*>(form.findChild<QDialog*>(QStringLiteral("ProgressWindow")));
}

class LongConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.PathOf("data.fifo");
    // A FIFO has no size to report, which is what makes the progress bar a busy one in these
    // tests.
    ASSERT_EQ(::mkfifo(data_.c_str(), 0600), 0);
    output_ = dir_.Write("out.csv", kOld);
    form_.Edit1->setText(QString::fromStdString(data_));
    form_.Edit2->setText(QString::fromStdString(dir_.Write("layout.def", "213\n")));
    form_.ComboBox1->setCurrentIndex(0);
    // Convert accepts the save dialog without choosing a name, so the path has to be set
    // beforehand.
    form_.SaveDialog1.FileName = QString::fromStdString(output_);
  }

  // Presses "変換", confirms the proposed output, and runs `whileRunning` on the progress window
  // once it is up. Returns the texts of the message boxes that came up, each dismissed.
  Names Convert(std::function<void(TProgressWindow*)> whileRunning) {
    Names messages;
    std::function<void()> dismissNext = [&] {
      WhenModal([&](QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
          messages.push_back(box->text().toStdString());
          QTest::keyClick(box, Qt::Key_Escape);
        }
      });
    };
    // The watchers are set before the click because the dialogs come up inside Button3's handler,
    // and code after the click would be too late to answer them. Each step arms the next: save
    // dialog, progress window, message box.
    WhenModal([&](QWidget* modal) {
      static_cast<QDialog*>(modal)->accept();
      WhenShown([this] { return ProgressOf(form_); },
                [&](QWidget* progress) {
                  whileRunning(static_cast<TProgressWindow*>(progress));
                  dismissNext();
                });
    });
    // Lives until Convert returns, so it is there for the whole click and gone before the callers
    // count descriptors.
    const testing::FifoFeeder feeder(data_, Piece(), std::chrono::milliseconds(10), 2000);
    form_.Button3->click();
    return messages;
  }

  // For use after Convert has returned. The exact folder listing also catches a temporary file
  // left beside the output.
  void ExpectOldOutputAlone() {
    EXPECT_EQ(ReadFileBytes(output_), kOld);
    EXPECT_EQ(FolderEntries(dir_.path()), (Names{"data.fifo", "layout.def", "out.csv"}));
    EXPECT_EQ(ProgressOf(form_), nullptr) << "the progress window outlived the conversion";
    EXPECT_EQ(testing::OpenDescriptorCountUnder(dir_.path()), 0) << "a file was left open";
  }

  TempDir dir_;
  std::string data_, output_;
  TForm1 form_;
};

TEST_F(LongConversionTest, CancelButtonStopsIt) {
  bool busy = false;
  QString caption;
  const Names messages = Convert([&](TProgressWindow* progress) {
    // Read here because the window is gone once Convert returns. A QProgressBar whose minimum and
    // maximum are both 0 shows a busy indicator instead of a share.
    busy = progress->ProgressBar1->maximum() == 0;
    caption = progress->windowTitle();
    progress->CancelButton->click();
  });
  EXPECT_EQ(messages, Names{"変換を中止しました"});
  EXPECT_TRUE(busy) << "a source without a size shows a busy bar";
  EXPECT_EQ(caption, "kolvarin");
  ExpectOldOutputAlone();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(LongConversionTest, EscapeStopsIt) {
  const Names messages =
      Convert([](TProgressWindow* progress) { QTest::keyClick(progress, Qt::Key_Escape); });
  EXPECT_EQ(messages, Names{"変換を中止しました"});
  ExpectOldOutputAlone();
}

TEST_F(LongConversionTest, MainWindowTakesNoInputMeanwhile) {
  int aboutPresses = 0;
  // Counts the clicks that get through to Button4. The space key below is aimed at Button3, the
  // very button that started this conversion.
  QObject::connect(form_.Button4, &QPushButton::clicked, [&] { ++aboutPresses; });
  const Names messages = Convert([&](TProgressWindow* progress) {
    QTest::mouseClick(form_.Button4, Qt::LeftButton);
    QTest::keyClick(form_.Button3, Qt::Key_Space);
    progress->CancelButton->click();
  });
  EXPECT_EQ(aboutPresses, 0);
  EXPECT_EQ(messages, Names{"変換を中止しました"});
}

TEST_F(LongConversionTest, ClosingTheMainWindowStopsItAsksNothingAndCloses) {
  // SetUp does not show the form; without this line the isVisible check below would hold even if
  // close() did nothing.
  form_.show();
  const Names messages = Convert([&](TProgressWindow*) { form_.close(); });
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(form_.isVisible());
  ExpectOldOutputAlone();
}

TEST(ShortConversionTest, ShowsNoProgressWindow) {
  TempDir dir;
  TForm1 form;
  form.Edit1->setText(QString::fromStdString(dir.Write("data.dat", "AB 1.5\n")));
  form.Edit2->setText(QString::fromStdString(dir.Write("layout.def", "213\n")));
  form.ComboBox1->setCurrentIndex(0);
  // Starts as true so that the test fails if the message box callback never runs. That callback
  // goes through hidden top-level widgets too, so a progress window that exists without being
  // visible also counts.
  bool progressSeen = true;
  QString message;
  WhenModal([&](QWidget* modal) {
    static_cast<QFileDialog*>(modal)->selectFile(QString::fromStdString(dir.PathOf("out.csv")));
    static_cast<QDialog*>(modal)->accept();
    WhenModal([&](QWidget* box) {
      progressSeen = false;
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (dynamic_cast<TProgressWindow*>(widget) != nullptr) progressSeen = true;
      }
      message = qobject_cast<QMessageBox*>(box)->text();
      QTest::keyClick(box, Qt::Key_Escape);
    });
  });
  form.Button3->click();
  EXPECT_EQ(message, "complete!");
  EXPECT_FALSE(progressSeen);
}

}  // namespace
}  // namespace kolvarin

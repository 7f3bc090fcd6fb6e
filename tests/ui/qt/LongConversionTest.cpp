// A conversion that takes a while: its progress window, the ways to stop it, and a window that
// stays alive meanwhile.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FifoFeeder.h"
#include "InjectedFaults.h"
#include "ModalDriver.h"
#include "ProgressWindow.h"
#include "QtPrinting.h"
#include "TempDir.h"
#include "Unit1.h"
#include "Unit2.h"

namespace kolvarin {
namespace {

using test::FolderEntries;
using test::ReadFileBytes;
using test::TempDir;
using test::WhenModal;
using test::WhenShown;
using Names = std::vector<std::string>;

// The output that stands on disk before a conversion starts; a stopped conversion has to leave
// these exact bytes in place.
constexpr char kOld[] = "the old output\r\n";

// Records into a FIFO a little at a time, as a slow source gives them.
std::string Piece() {
  // A record is 8 bytes, so the loop ends at exactly 2048 bytes, which is 256 whole records.
  // ReentryTest multiplies by that 256 to work out the rows it expects, so a change of record or
  // size here must be carried over there.
  std::string piece;
  while (piece.size() < 2048) piece += "AB 1.5\r\n";
  return piece;
}

// Looks the window up by object name among the form's children and gives null while there is none.
// That makes it both the condition handed to WhenShown and the check that the window is gone
// afterwards.
TProgressWindow* ProgressOf(TForm1& form) {
  return dynamic_cast<TProgressWindow*>(form.findChild<QDialog*>(QStringLiteral("ProgressWindow")));
}

// Sets up a conversion that cannot finish quickly: the data comes through a FIFO, the output
// already exists, and the form is filled in but not shown. A test passes its action to Convert and
// then compares the messages and the folder with what a stopped conversion may leave.
class LongConversionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.PathOf("data.fifo");
    ASSERT_EQ(::mkfifo(data_.c_str(), 0600), 0);
    output_ = dir_.Write("out.csv", kOld);
    form_.Edit1->setText(QString::fromStdString(data_));
    form_.Edit2->setText(QString::fromStdString(dir_.Write("layout.def", "213\n")));
    form_.ComboBox1->setCurrentIndex(0);
    form_.SaveDialog1.FileName = output_;
  }

  // Presses "変換", confirms the proposed output, and runs `whileRunning` on the progress window
  // once it is up. Returns the texts of the message boxes that came up, each dismissed.
  Names Convert(std::function<void(TProgressWindow*)> whileRunning) {
    Names messages;
    std::function<void()> dismissNext = [&] {
      WhenShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                [&](QWidget* box) {
                  messages.push_back(static_cast<QMessageBox*>(box)->text().toStdString());
                  QTest::keyClick(box, Qt::Key_Escape);
                },
                "the message after the conversion");
    };
    // The reaction has to be in place before the click, because the click runs the save dialog's
    // own event loop and does not return until the conversion has ended.
    WhenModal(
        [&](QWidget* modal) {
          static_cast<QDialog*>(modal)->accept();
          WhenShown([this] { return ProgressOf(form_); },
                    [&](QWidget* progress) {
                      dismissNext();
                      whileRunning(static_cast<TProgressWindow*>(progress));
                    },
                    "the progress window");
        },
        nullptr, "the save dialog");
    // 2000 pieces at 10 ms apiece are about 20 s of data, far more than a test needs to reach the
    // progress window and act, so the stop falls in the middle of the conversion. The feeder must
    // be alive during the click and goes when Convert returns.
    const test::FifoFeeder feeder(data_, Piece(), std::chrono::milliseconds(10), 2000);
    form_.Button3->click();
    return messages;
  }

  // Besides the old bytes, the folder may hold just the three files of SetUp: a partial or
  // temporary output left behind would show up as a fourth name. The descriptor count catches a
  // file that is still open.
  void ExpectOldOutputAlone() {
    EXPECT_EQ(ReadFileBytes(output_), kOld);
    EXPECT_EQ(FolderEntries(dir_.path()), (Names{"data.fifo", "layout.def", "out.csv"}));
    EXPECT_EQ(ProgressOf(form_), nullptr) << "the progress window outlived the conversion";
    EXPECT_EQ(test::OpenDescriptorCountUnder(dir_.path()), 0) << "a file was left open";
  }

  TempDir dir_;
  std::string data_, output_;
  TForm1 form_;
};

TEST_F(LongConversionTest, CancelButtonStopsIt) {
  // Each value starts as the opposite of what is expected below, so the test also fails if the
  // progress window never comes and the callback never runs.
  bool busy = false, modal = true, frameEnabled = false, controlsEnabled = true;
  Qt::CursorShape overMain = Qt::ArrowCursor, overProgress = Qt::WaitCursor;
  bool cancelGreyed = false;
  QString caption, stage;
  const Names messages = Convert([&](TProgressWindow* progress) {
    // Qt draws a busy bar when minimum and maximum are both 0. A FIFO has no size from which a
    // percentage could be worked out.
    busy = progress->ProgressBar1->maximum() == 0;
    caption = progress->windowTitle();
    stage = progress->Label1->text();
    modal = progress->isModal() || QApplication::activeModalWidget() != nullptr;
    // The form itself stays enabled while its controls are off: a disabled window would not take
    // the user's close request.
    frameEnabled = form_.isEnabled();
    controlsEnabled = form_.Button3->isEnabled() || form_.Edit1->isEnabled();
    // The wait cursor belongs to the main window's widgets and is not an application-wide
    // override, which would cover the Cancel button too. The last check of the test makes sure no
    // override is left.
    overMain = form_.Button3->cursor().shape();
    overProgress = progress->CancelButton->cursor().shape();
    progress->CancelButton->click();
    // Read straight after the click, with no event loop in between: the button has to go grey
    // within the click handler itself.
    cancelGreyed = !progress->CancelButton->isEnabled();
  });
  EXPECT_EQ(messages, Names{"変換を中止しました"});
  EXPECT_TRUE(busy) << "a source without a size shows a busy bar";
  EXPECT_EQ(caption, "kolvarin");
  EXPECT_EQ(stage, "変換しています…");
  EXPECT_TRUE(cancelGreyed) << "a stop is acknowledged at once";
  EXPECT_FALSE(modal) << "the main window's close box must still be heard";
  EXPECT_TRUE(frameEnabled);
  EXPECT_FALSE(controlsEnabled);
  EXPECT_EQ(overMain, Qt::WaitCursor);
  EXPECT_EQ(overProgress, Qt::ArrowCursor);
  EXPECT_EQ(form_.cursor().shape(), Qt::ArrowCursor);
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
  QObject::connect(form_.Button4, &QPushButton::clicked, [&] { ++aboutPresses; });
  const Names messages = Convert([&](TProgressWindow* progress) {
    // QTest hands these events directly to the widgets, whichever has the focus. The buttons are
    // disabled at this point, so Qt drops both.
    QTest::mouseClick(form_.Button4, Qt::LeftButton);
    QTest::keyClick(form_.Button3, Qt::Key_Space);
    progress->CancelButton->click();
  });
  EXPECT_EQ(aboutPresses, 0);
  EXPECT_EQ(messages, Names{"変換を中止しました"});
}

TEST_F(LongConversionTest, ClosingTheMainWindowStopsItAsksNothingAndCloses) {
  // Without this the form would be invisible from the start and the check of isVisible() would
  // prove nothing.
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
  // Starts true and is cleared only inside the message box callback, so a run that never gets to
  // the message fails.
  bool progressSeen = true;
  QString message;
  WhenModal([&](QWidget* modal) {
    static_cast<QFileDialog*>(modal)->selectFile(QString::fromStdString(dir.PathOf("out.csv")));
    static_cast<QDialog*>(modal)->accept();
    WhenModal([&](QWidget* box) {
      progressSeen = false;
      // A dialog with a parent is still a top-level widget in Qt, so this finds the progress
      // window if it exists at all, even hidden.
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

// Every way a press could reach the convert button, the About button or the drop target while a
// conversion runs; none may start anything.
struct Reentry {
  const char* name;
  std::function<void(TForm1&, const std::string& otherData)> press;
};

void PrintTo(const Reentry& r, std::ostream* out) { *out << r.name; }

// Takes the road of a screen reader, with no mouse or key event, so a guard that merely filters
// input events would not stop it. A failed ASSERT leaves just this function; the test goes on.
void PressByAccessibility(QWidget* button) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
  ASSERT_NE(accessible, nullptr);
  ASSERT_NE(accessible->actionInterface(), nullptr);
  accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Sends enter and drop straight to the form. The drop follows even if the enter was refused, so
// the drop handler has to refuse by itself. sendEvent returns after delivery, so the mime data can
// live on the stack.
void DropOn(TForm1& form, const std::string& path) {
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &enter);
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&form, &drop);
}

class ReentryTest : public ::testing::TestWithParam<Reentry> {};

TEST_P(ReentryTest, NoSecondCommandStartsDuringAConversion) {
  TempDir dir;
  const std::string fifo = dir.PathOf("data.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string otherData = dir.Write("other.dat", "CD 2.0\n");
  const std::string output = dir.Write("out.csv", kOld);
  TForm1 form;
  form.Edit1->setText(QString::fromStdString(fifo));
  form.Edit2->setText(QString::fromStdString(dir.Write("layout.def", "213\n")));
  form.ComboBox1->setCurrentIndex(0);
  form.SaveDialog1.FileName = output;
  TAboutBox about;
  // Button4's handler shows the box this global points to; it is cleared again before the local
  // box goes out of scope.
  AboutBox = &about;
  int dialogs = 0;
  bool aboutSeen = false;
  Names messages;
  WhenModal(
      [&](QWidget* modal) {
        ++dialogs;
        static_cast<QDialog*>(modal)->accept();
        WhenShown(
            [&] { return ProgressOf(form); },
            [&](QWidget*) {
              GetParam().press(form, otherData);
              // Anything the press set going has its chance to show up meanwhile.
              QTimer::singleShot(300, [&] {
                // 300 ms after the press, whatever opened is recorded and closed. Left open, it
                // would hold up the click in the test body with its own loop.
                aboutSeen = about.isVisible();
                if (aboutSeen) about.reject();
                if (qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
                  ++dialogs;
                  QApplication::activeModalWidget()->close();
                }
              });
              WhenShown(
                  [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                  [&](QWidget* box) {
                    messages.push_back(static_cast<QMessageBox*>(box)->text().toStdString());
                    QTest::keyClick(box, Qt::Key_Escape);
                  },
                  "the message after the conversion");
            },
            "the progress window");
      },
      nullptr, "the save dialog");
  {
    // About 1.2 s of data, so the progress window comes and the press lands mid-conversion.
    const test::FifoFeeder feeder(fifo, Piece(), std::chrono::milliseconds(10), 120);
    // The progress window takes at least half a second to come and the probe another 300 ms, about
    // 800 ms of the 1.2 s, so both fall before the data ends.
    form.Button3->click();
  }
  AboutBox = nullptr;
  EXPECT_EQ(dialogs, 1) << "a second conversion started";
  EXPECT_FALSE(aboutSeen) << "the About box opened";
  EXPECT_EQ(messages, Names{"complete!"});
  std::string rows;
  // 120 pieces of 256 records make 30720 rows. A row lost, doubled or mixed with the CD record of
  // the other file breaks the comparison.
  for (int i = 0; i < 120 * 256; ++i) rows += "AB,,15,,\r\n";
  EXPECT_EQ(ReadFileBytes(output), rows);
  EXPECT_EQ(form.Edit1->text().toStdString(), fifo) << "a drop was taken";
  EXPECT_TRUE(form.isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, ReentryTest,
    ::testing::Values(
        Reentry{"AccessibleConvert",
                [](TForm1& form, const std::string&) { PressByAccessibility(form.Button3); }},
        Reentry{"ProgrammaticConvert",
                [](TForm1& form, const std::string&) { form.Button3->click(); }},
        Reentry{"HandlerCalledDirectly",
                [](TForm1& form, const std::string&) { form.Button3Click(); }},
        Reentry{"AccessibleAbout",
                [](TForm1& form, const std::string&) { PressByAccessibility(form.Button4); }},
        Reentry{"AboutHandler", [](TForm1& form, const std::string&) { form.Button4Click(); }},
        Reentry{"Drop", [](TForm1& form, const std::string& other) { DropOn(form, other); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The window up, with a small data file and its layout chosen, and "sas->csv".
void ShowWithSmallInputs(TForm1& form, const TempDir& dir) {
  form.show();
  form.Edit1->setText(QString::fromStdString(dir.Write("data.dat", "AB 1.5\n")));
  form.Edit2->setText(QString::fromStdString(dir.Write("layout.def", "213\n")));
  form.ComboBox1->setCurrentIndex(0);
}

// An open that the system will not cut short, as on a network share that has gone away: the
// progress window says so, and closing the main window still ends it within a second, leaving
// the job behind.
TEST(HungOpenWindowTest, ClosingTheMainWindowEndsItWhateverTheJobWaitsOn) {
  TempDir dir;
  TForm1 form;
  ShowWithSmallInputs(form, dir);
  const platform::faults::LiftedAtEnd lifted;
  // Holds the data file that ShowWithSmallInputs just wrote. Its opening comes before the save
  // dialog, which is why this test confirms none.
  platform::faults::HoldOpening("data.dat");
  using Clock = std::chrono::steady_clock;
  Clock::time_point closed;
  QString stage;
  bool asked = false;
  WhenShown([&] { return ProgressOf(form); },
            [&](QWidget* progress) {
              stage = static_cast<TProgressWindow*>(progress)->Label1->text();
              asked = QApplication::activeModalWidget() != nullptr;
              closed = Clock::now();
              form.close();  // as the window manager's close request does
            },
            "the progress window");
  form.Button3->click();
  const auto took = Clock::now() - closed;
  std::printf("hung open: the window closed %.0f ms after it was asked to\n",
              std::chrono::duration<double, std::milli>(took).count());
  EXPECT_EQ(stage, "ファイルを開いています…");
  EXPECT_FALSE(asked) << "a question or message came up";
  EXPECT_FALSE(form.isVisible());
  // Within a second on an idle machine; this bound holds on a busy one too. The promise itself is
  // measured in bench/LeaveBenchmark.cpp and by the end-to-end tests.
  EXPECT_LT(took, std::chrono::milliseconds(5000));
  platform::faults::Release();  // the share comes back
  // Up to 500 waits of 20 ms, 10 s in all. qWait keeps the event loop going, and the test stays
  // here so that the job does not run on into the next one.
  for (int wait = 0; wait < 500 && Job::Running() > 0; ++wait) QTest::qWait(20);
  EXPECT_EQ(Job::Running(), 0) << "the job left behind never ended";
}

TEST(StalledSourceWindowTest, ProgressOnTimeAndEscapeActsAtOnce) {
  TempDir dir;
  const std::string fifo = dir.PathOf("data.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string output = dir.Write("out.csv", kOld);
  const std::string definition = dir.Write("layout.def", "213\n");
  // The writer gives a little, then holds the FIFO open and stops.
  const int writer = ::open(fifo.c_str(), O_RDWR);
  // Opened for reading and writing, a FIFO does not wait for a reader on Linux, and the reader
  // sees no end of file while this descriptor is open. The 2048 bytes fit in the pipe's buffer, so
  // the write does not block either.
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, Piece().data(), Piece().size()), static_cast<ssize_t>(Piece().size()));
  TForm1 form;
  form.show();
  form.Edit1->setText(QString::fromStdString(fifo));
  form.Edit2->setText(QString::fromStdString(definition));
  form.ComboBox1->setCurrentIndex(0);
  form.SaveDialog1.FileName = output;
  using Clock = std::chrono::steady_clock;
  Clock::time_point started, progressShown, escaped, stopped;
  Names messages;
  WhenModal(
      [&](QWidget* modal) {
        static_cast<QDialog*>(modal)->accept();
        started = Clock::now();
        WhenShown(
            [&] { return ProgressOf(form); },
            [&](QWidget* progress) {
              progressShown = Clock::now();
              // progress is captured by value: it is a parameter of the callback around it, which
              // has returned by the time the timer fires.
              QTimer::singleShot(300, [&, progress] {
                escaped = Clock::now();
                QTest::keyClick(progress, Qt::Key_Escape);
                WhenShown(
                    [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                    [&](QWidget* box) {
                      stopped = Clock::now();
                      messages.push_back(static_cast<QMessageBox*>(box)->text().toStdString());
                      QTest::keyClick(box, Qt::Key_Escape);
                    },
                    "the message after Escape");
              });
            },
            "the progress window");
      },
      nullptr, "the save dialog");
  form.Button3->click();
  ::close(writer);
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  std::printf("stalled source: progress window after %.0f ms, stopped %.0f ms after Escape\n",
              ms(progressShown - started), ms(stopped - escaped));
  // The pacing itself is pinned on a fake clock (MainWindowControllerTest); here, bounds that a
  // busy machine does not break: never before half a second, and a stop within seconds.
  EXPECT_GE(ms(progressShown - started), 500);
  // A time point that was never set stays at zero. With no progress window the difference above is
  // negative or 0 and fails the lower bound; with no message the comparison of messages fails.
  EXPECT_LT(ms(progressShown - started), 5000);
  EXPECT_LT(ms(stopped - escaped), 5000);
  EXPECT_EQ(messages, Names{"変換を中止しました"});
  EXPECT_EQ(ReadFileBytes(output), kOld);
  EXPECT_EQ(FolderEntries(dir.path()), (Names{"data.fifo", "layout.def", "out.csv"}));
  EXPECT_EQ(test::OpenDescriptorCountUnder(dir.path()), 0) << "a file was left open";
}

// Counts the timer events and paints the main window gets.
class EventCounter : public QObject {
 public:
  int timers = 0, paints = 0;
  // Installed on qApp, the filter sees events for the objects of the main thread, the test's own
  // timers included. Returning false passes each event on to its receiver, so counting changes
  // nothing.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Timer) ++timers;
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST(SlowSyncWindowTest, WindowKeepsHandlingEventsWhileTheDiskSyncs) {
  TempDir dir;
  TForm1 form;
  ShowWithSmallInputs(form, dir);
  form.SaveDialog1.FileName = dir.PathOf("out.csv");
  EventCounter counter;
  QTimer ticking;
  ticking.start(10);
  QObject::connect(&ticking, &QTimer::timeout, [&] { form.update(); });
  Names messages;
  int timersAtMessage = 0, paintsAtMessage = 0;
  WhenModal(
      [&](QWidget* modal) {
        static_cast<QDialog*>(modal)->accept();
        qApp->installEventFilter(&counter);
        WhenShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                  [&](QWidget* box) {
                    timersAtMessage = counter.timers;
                    paintsAtMessage = counter.paints;
                    messages.push_back(static_cast<QMessageBox*>(box)->text().toStdString());
                    QTest::keyClick(box, Qt::Key_Escape);
                  },
                  "the message after the slow sync");
      },
      nullptr, "the save dialog");
  // The sync ends once the window has handled that many events meanwhile: a window that handled
  // none would keep it waiting for the hold's longest.
  QTimer releasing;
  QObject::connect(&releasing, &QTimer::timeout, [&] {
    // The two 10 ms timers alone give about 200 timer events a second, so a live window reaches
    // 100 in about half a second; the paints must reach 20 as well.
    if (counter.timers >= 100 && counter.paints >= 20) platform::faults::Release();
  });
  releasing.start(10);
  {
    const platform::faults::LiftedAtEnd lifted;
    platform::faults::Hold(platform::faults::Call::kSlowSync);
    form.Button3->click();
  }
  qApp->removeEventFilter(&counter);
  std::printf("during the sync: %d timer events, %d paints\n", timersAtMessage, paintsAtMessage);
  EXPECT_EQ(messages, Names{"complete!"});
  EXPECT_GE(timersAtMessage, 100);
  EXPECT_GE(paintsAtMessage, 20);
  EXPECT_EQ(ReadFileBytes(dir.PathOf("out.csv")), "AB,,15,,\r\n");
}

}  // namespace
}  // namespace kolvarin

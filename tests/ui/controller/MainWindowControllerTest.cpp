// The main window's logic without a toolkit: a fake window and a clock the test moves, around real
// jobs on sources the test controls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakePort.h"
#include "InjectedFaults.h"
#include "MainWindowController.h"
#include "Paths.h"
#include "PlatformFiles.h"
#include "TempDir.h"
#include "WaitTable.h"

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using test::FakePort;
using test::FolderEntries;
using test::OpenDescriptorCount;
using test::ReadFileBytes;
using test::TempDir;
using Names = std::vector<std::string>;
using State = MainWindowController::State;
using TimePoint = std::chrono::steady_clock::time_point;

// A reference to the shared array, so these tests and the wait table compare against the same
// bytes.
constexpr auto& kOld = test::kOldOutput;
using test::ManyRecords;
using test::WaitCase;
using test::WaitTableTest;

// Waits for jobs left behind, so that no test sees another's descriptors.
void AwaitLeftJobs() {
  // Bounded to 5000 looks of 2 ms, about ten seconds, so a job that hangs fails a later check
  // instead of blocking the run here.
  for (int wait = 0; wait < 5000 && Job::Running() > 0; ++wait) {
    std::this_thread::sleep_for(milliseconds(2));
  }
}

// Sets up a conversion that stays in its read until a test ends it: the data is a FIFO held open,
// the definition is an ordinary file, and the output already exists with known bytes, so a test
// can tell whether a stopped job touched it.
class MainWindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.PathOf("data.fifo");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // Opening both ways returns at once on Linux, where opening for writing alone would wait for a
    // reader.
    writer_ = ::open(fifo_.c_str(), O_RDWR);  // a source that never ends by itself
    ASSERT_GE(writer_, 0);
    port_.data = fifo_;
    port_.definition = dir_.Write("layout.def", "213\n");
    port_.savePath = dir_.Write("out.csv", kOld);
  }
  // The writer is closed before the wait: a job still reading then sees the end of its data and
  // can finish.
  void TearDown() override {
    ::close(writer_);
    AwaitLeftJobs();
  }

  TempDir dir_;
  std::string fifo_;
  int writer_ = -1;
  FakePort port_;
  // Declared after port_, which it is built on and whose fake time its clock reads, so that port_
  // is constructed first and destroyed last.
  MainWindowController controller_{port_, [this] { return port_.now; }};
};

TEST_F(MainWindowControllerTest, ProgressAfterHalfASecondAndCancelStopsIt) {
  // Actions in `at` are keyed by time on the fake clock. This one plays the user's Cancel half a
  // second after the progress window is due.
  port_.at.emplace(milliseconds(1000), [this] { port_.stopAsked = true; });
  controller_.Convert();
  ASSERT_TRUE(port_.progressOpenedAt);
  // The clock moved only while the job waited on the FIFO, in the window's looks of 20 ms.
  EXPECT_EQ(*port_.progressOpenedAt, milliseconds(500));
  EXPECT_EQ(port_.calls,
            (Names{"save dialog", "progress", "progress closed", "変換を中止しました"}));
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
  EXPECT_EQ(controller_.CurrentState(), State::kIdle);
  EXPECT_FALSE(port_.busy);
  // The stop is acknowledged on the next look, with the figures of a source without a size.
  ASSERT_GE(port_.displays.size(), 2u);
  EXPECT_EQ(port_.displays.front().stage, "変換しています…");
  // A FIFO has no size to measure against, so there is no share done and the bar only shows that
  // work goes on.
  EXPECT_EQ(port_.displays.front().permille, -1);
  EXPECT_EQ(port_.displays.back().stage, "中止しています…");
  EXPECT_FALSE(port_.displays.back().cancellable);
}

// A job that ends just after the progress window appeared keeps it up long enough to be read;
// only then comes the message.
TEST_F(MainWindowControllerTest, TheProgressWindowNeverFlashes) {
  // The data ends 100 ms after the window opens at 500 ms. With a minimum stay of 400 ms the
  // window may close at 900 ms at the earliest.
  port_.at.emplace(milliseconds(600), [this] {
    ::close(writer_);
    // TearDown closes writer_ again, so it gets a fresh descriptor; closing the old number twice
    // could hit one opened in the meantime.
    writer_ = ::open("/dev/null", O_RDONLY);
  });
  controller_.Convert();
  ASSERT_TRUE(port_.progressOpenedAt && port_.progressClosedAt);
  EXPECT_GE(*port_.progressClosedAt - *port_.progressOpenedAt, milliseconds(400));
  EXPECT_EQ(port_.calls, (Names{"save dialog", "progress", "progress closed", "complete!"}));
}

// Every entry asked in every state: only idle takes them, and a close request while anything
// runs ends it, says nothing more, and closes the window afterwards.
TEST_F(MainWindowControllerTest, EveryEntryAsksTheOneState) {
  // Built anew for each pair of state and entry. The lambdas below hold the optional by reference,
  // so they reach whichever controller is current.
  std::optional<MainWindowController> controller;
  const DroppedFile dropped[] = {{dir_.Write("other.dat", "x")}};
  // Number of calls logged just before an entry is tried; a longer log afterwards means the entry
  // was taken.
  std::size_t mark = 0;
  struct Entry {
    const char* name;
    std::function<bool()> run;  // true when it was taken
  };
  const Entry entries[] = {
      {"convert",
       [&] {
         controller->Convert();
         return port_.calls.size() != mark;
       }},
      {"about",
       [&] {
         controller->ShowAbout();
         return port_.calls.size() != mark;
       }},
      {"choose data",
       [&] {
         controller->ChooseDataFile();
         // Judged by the folder the open dialog was given, which is why the list is cleared before
         // the entry runs.
         return !port_.openDialogFolders.empty();
       }},
      {"drop", [&] { return controller->Drop(dropped); }},
  };
  struct Where {
    State state;
    // The check runs nested inside the controller's own call, and enter returns once that call has
    // unwound.
    std::function<void(std::function<void()>)> enter;  // runs the check inside that state
  };
  const Where places[] = {
      {State::kChoosingFile,
       [&](auto check) {
         // Run from within the fake dialog, while ChooseDefinitionFile is still on the stack.
         port_.inOpenDialog = check;
         controller->ChooseDefinitionFile();
       }},
      {State::kShowingAbout,
       [&](auto check) {
         port_.inAbout = check;
         controller->ShowAbout();
       }},
      {State::kConverting,
       [&](auto check) {
         port_.inSaveDialog = check;
         controller->Convert();
       }},
      {State::kRunningJob,
       [&](auto check) {
         // At 100 ms the job is waiting on the FIFO and the progress window, due at 500 ms, is not
         // up yet.
         port_.at.emplace(milliseconds(100), check);
         controller->Convert();
       }},
  };
  for (const Where& place : places) {
    for (const Entry& entry : entries) {
      SCOPED_TRACE(entry.name);
      // Assigned in place, so the references to port_ stay good while hooks, timed actions and
      // logs left by the last pair go.
      port_ = FakePort{};
      port_.data = fifo_;
      // SetUp has already written this file and out.csv, so their paths are enough here.
      port_.definition = dir_.PathOf("layout.def");
      port_.savePath = dir_.PathOf("out.csv");
      controller.emplace(port_, [this] { return port_.now; });
      bool checked = false;
      place.enter([&] {
        EXPECT_EQ(controller->CurrentState(), place.state);
        // Taken inside the state, since entering it may itself log a call such as "save dialog".
        mark = port_.calls.size();
        // Without this, an entry wrongly taken would open a dialog that runs this same check again
        // inside itself.
        port_.inOpenDialog = port_.inAbout = port_.inSaveDialog = nullptr;
        port_.openDialogFolders.clear();
        EXPECT_FALSE(entry.run()) << "taken while busy";
        // Drops what the entry may have logged, leaving the checks after the unwinding with the
        // calls of the state itself.
        port_.calls.resize(mark);
        EXPECT_EQ(controller->CurrentState(), place.state);
        // Then the user closes the window.
        EXPECT_FALSE(controller->CloseRequested());
        // The state stays kLeaving until the interrupted call returns; kIdle is expected only
        // after enter has come back.
        EXPECT_EQ(controller->CurrentState(), State::kLeaving);
        EXPECT_FALSE(controller->CloseRequested()) << "asked twice";
        checked = true;
      });
      // If the state was never entered, none of the expectations inside ran, and the pair would
      // otherwise pass unnoticed.
      ASSERT_TRUE(checked);
      EXPECT_EQ(controller->CurrentState(), State::kIdle);
      ASSERT_FALSE(port_.calls.empty());
      // The refused close request is remembered: the controller closes the window itself once the
      // interrupted call is done.
      EXPECT_EQ(port_.calls.back(), "closed");
      for (const std::string& call : port_.calls) EXPECT_NE(call, "変換を中止しました");
      EXPECT_TRUE(controller->CloseRequested()) << "the window may close now";
      EXPECT_EQ(ReadFileBytes(dir_.PathOf("out.csv")), kOld);
      // A stopped job may still be letting go of the FIFO; the next pair uses the same files.
      AwaitLeftJobs();
    }
  }
}

TEST_F(MainWindowControllerTest, ClosingDuringTheJobStopsItSilentlyThenCloses) {
  // 200 ms is before the progress window is due, so the calls expected below hold no "progress".
  port_.at.emplace(milliseconds(200), [this] { EXPECT_FALSE(controller_.CloseRequested()); });
  const int descriptors = OpenDescriptorCount();
  controller_.Convert();
  EXPECT_EQ(port_.calls, (Names{"save dialog", "hidden", "closed"}));
  EXPECT_EQ(port_.hiddenAt, milliseconds(200));
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
  EXPECT_EQ(controller_.CurrentState(), State::kIdle);
  // Convert may return while the stopped job still holds its files, so descriptors are compared
  // only after it has ended.
  AwaitLeftJobs();
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// Asked to close while the progress window is up: both leave the screen at once, and the window
// closes once the job lets go.
TEST_F(MainWindowControllerTest, ClosingWithTheProgressWindowUpHidesBothAtOnce) {
  port_.at.emplace(milliseconds(800), [this] { EXPECT_FALSE(controller_.CloseRequested()); });
  controller_.Convert();
  EXPECT_EQ(port_.calls, (Names{"save dialog", "progress", "hidden", "progress closed", "closed"}));
  EXPECT_EQ(port_.hiddenAt, milliseconds(800));
  ASSERT_TRUE(port_.progressClosedAt);
  // The window opened at 500 ms and would normally stay until 900 ms. Closing overrides that
  // minimum, leaving 800 ms plus one look of 20 ms.
  EXPECT_LE(*port_.progressClosedAt, milliseconds(820)) << "later than the next look";
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
}

TEST(MainWindowControllerRulesTest, ShortJobShowsNoProgressAndTheDialogStartsByTheFile) {
  TempDir dir;
  FakePort port;
  MainWindowController controller(port, [&port] { return port.now; });
  port.data = dir.Write("data.dat", "AB 1.5\n");
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.PathOf("out.csv");
  controller.Convert();
  EXPECT_EQ(port.calls, (Names{"save dialog", "complete!"}));
  EXPECT_EQ(ReadFileBytes(port.savePath), "AB,,15,,\r\n");

  port.openDialogAnswer = "/survey/2026/new.def";
  // The first call starts in the folder of the current definition and the second in the folder
  // just chosen. The data dialog below starts nowhere, as its name was cleared.
  controller.ChooseDefinitionFile();
  controller.ChooseDefinitionFile();
  port.data.clear();
  // No answer means the dialog was cancelled, which must leave the definition chosen before as it
  // is.
  port.openDialogAnswer.reset();
  controller.ChooseDataFile();
  EXPECT_EQ(port.openDialogFolders, (Names{dir.path(), "/survey/2026", ""}));
  EXPECT_EQ(port.definition, "/survey/2026/new.def");

  const DroppedFile both[] = {{"/a/x.def"}, {"/a/y.dat"}};
  EXPECT_TRUE(controller.Drop(both));
  EXPECT_EQ(port.data, "/a/y.dat");
  EXPECT_EQ(port.definition, "/a/x.def");
  // A file in the root keeps "/" as its folder, which must not be confused with the empty result
  // for a bare name.
  EXPECT_EQ(platform::FolderPart("/x.dat"), "/");
  EXPECT_EQ(platform::FolderPart("x.dat"), "");
}

// The FIFOs' waits, Linux's own: a FIFO without its other end, or one that stalls.
std::optional<std::function<void()>> Fifo(const std::string& path, int openFlags = -1,
                                          std::string_view first = {}) {
  std::signal(SIGPIPE, SIG_IGN);  // a reader that goes away is a failed write, not the end
  if (::mkfifo(path.c_str(), 0600) != 0) return std::nullopt;
  // With no end to hold there is nothing to undo: an empty function, unlike nullopt, still says
  // the case was set up.
  if (openFlags < 0) return std::function<void()>{};
  const int held = ::open(path.c_str(), openFlags);
  // The first bytes go in before the job starts, so it reads them and then stalls in the middle of
  // the file.
  if (held < 0 || (!first.empty() && ::write(held, first.data(), first.size()) !=
                                         static_cast<ssize_t>(first.size()))) {
    return std::nullopt;
  }
  return [held] { ::close(held); };
}

// Adds rows to the test whose body stands in WaitTableTest.cpp; that body cancels each wait and
// checks what is left behind.
INSTANTIATE_TEST_SUITE_P(
    Fifos, WaitTableTest,
    ::testing::Values(WaitCase{"DataFifoWithoutAWriter",
                               [](const TempDir& dir, FakePort& port) {
                                 port.data = dir.PathOf("data.fifo");
                                 // With neither end open, the job's open for reading is what
                                 // waits.
                                 return Fifo(port.data);
                               }},
                      WaitCase{"StalledDataFifo",
                               [](const TempDir& dir, FakePort& port) {
                                 port.data = dir.PathOf("data.fifo");
                                 // Holding both ends lets the job's open succeed, so its read
                                 // waits instead.
                                 return Fifo(port.data, O_RDWR);
                               }},
                      WaitCase{"StalledDefinitionFifo",
                               [](const TempDir& dir, FakePort& port) {
                                 port.definition = dir.PathOf("layout.fifo");
                                 // "21" has no line end, so the definition is still unfinished
                                 // when the bytes stop.
                                 return Fifo(port.definition, O_RDWR, "21");
                               }},
                      WaitCase{"OutputFifoWithoutAReader",
                               [](const TempDir& dir, FakePort& port) {
                                 port.savePath = dir.PathOf("out.fifo");
                                 return Fifo(port.savePath);
                               }},
                      WaitCase{"StalledOutputFifo",
                               [](const TempDir& dir, FakePort& port) {
                                 // 4 MiB of 8-byte records makes 524288 rows of 10 bytes, far more
                                 // than a pipe holds by default on Linux, so the job gets stuck in
                                 // a write.
                                 port.data = dir.Write("data.dat", ManyRecords(4 << 20));
                                 port.savePath = dir.PathOf("out.fifo");
                                 return Fifo(port.savePath, O_RDONLY | O_NONBLOCK);  // never reads
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FifoOutputTest, AReaderThatGoesAwayIsAFailedWrite) {
  std::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  FakePort port;
  port.data = dir.Write("data.dat", ManyRecords(4 << 20));
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.PathOf("out.fifo");
  ASSERT_EQ(::mkfifo(port.savePath.c_str(), 0600), 0);
  // Opened before the conversion, so the job's open for writing finds a reader; O_NONBLOCK keeps
  // this open from waiting for a writer.
  int reader = ::open(port.savePath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The reader takes a little, then goes.
  port.at.emplace(milliseconds(700), [&] {
    char some[4096];
    // By now the pipe is full and the job waits in its write. Closing the last reader makes that
    // write fail, which must be reported as an error and not as a cancel.
    [[maybe_unused]] const auto taken = ::read(reader, some, sizeof some);
    ::close(reader);
    reader = -1;
  });
  MainWindowController controller(port, [&port] { return port.now; });
  controller.Convert();
  ASSERT_FALSE(port.calls.empty());
  EXPECT_EQ(port.calls.back(), "convert error!");
}

}  // namespace
}  // namespace kolvarin

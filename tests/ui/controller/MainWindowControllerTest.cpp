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

#include "FormDesign.h"
#include "InjectedFaults.h"
#include "MainWindowController.h"
#include "Paths.h"
#include "PlatformFiles.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using test::FolderEntries;
using test::OpenDescriptorCount;
using test::ReadFileBytes;
using test::TempDir;
using Names = std::vector<std::string>;
using State = MainWindowController::State;
using TimePoint = std::chrono::steady_clock::time_point;

constexpr char kOld[] = "the old output\r\n";

std::string ManyRecords(std::size_t bytes) {
  std::string data;
  while (data.size() < bytes) data += "AB 1.5\r\n";
  return data;
}

// Runs a copy of the hook, which may clear itself.
void Run(std::function<void()> hook) { hook(); }

// Records what the controller asks of the window; time moves only while it handles events.
class FakePort : public MainWindowPort {
 public:
  std::string method = "sas->csv", data, definition, savePath;
  std::vector<std::string> calls;  // dialogs, messages, the progress window and closing
  TimePoint now{};
  milliseconds elapsed() const {
    return std::chrono::duration_cast<milliseconds>(now - TimePoint{});
  }
  // Runs once the clock has reached its time, from the event loop.
  std::multimap<milliseconds, std::function<void()>> at;
  std::function<void()> inSaveDialog, inMessage, inOpenDialog, inAbout;
  bool stopAsked = false;
  bool busy = false;
  std::optional<milliseconds> progressOpenedAt, progressClosedAt;
  std::vector<ProgressDisplay> displays;
  std::vector<std::string> openDialogFolders;
  std::optional<std::string> openDialogAnswer;
  // The longest the window's thread went without handling events while a job ran, in real time.
  std::chrono::steady_clock::duration longestGap{};
  std::optional<std::chrono::steady_clock::time_point> lastEvents;

  std::string MethodText() const override { return method; }
  std::string DataFilePath() const override { return data; }
  std::string DefinitionFilePath() const override { return definition; }
  void ShowDataFilePath(const std::string& path) override { data = path; }
  void ShowDefinitionFilePath(const std::string& path) override { definition = path; }
  std::optional<std::string> RunOpenDialog(std::string_view, const std::string& folder) override {
    openDialogFolders.push_back(folder);
    if (inOpenDialog) Run(inOpenDialog);
    return openDialogAnswer;
  }
  void SetSaveDialogFor(const ConversionMethod&) override {}
  bool RunSaveDialog() override {
    calls.push_back("save dialog");
    if (inSaveDialog) Run(inSaveDialog);
    return true;
  }
  std::string SavePath() const override { return savePath; }
  void ShowMessage(std::string_view text) override {
    calls.emplace_back(text);
    if (inMessage) Run(inMessage);
  }
  void ShowAboutBox() override {
    calls.push_back("about");
    if (inAbout) Run(inAbout);
  }
  void SetBusy(bool on) override {
    busy = on;
    if (!on) lastEvents.reset();
  }
  void OpenProgressWindow() override {
    calls.push_back("progress");
    progressOpenedAt = elapsed();
  }
  std::function<void(const ProgressDisplay&)> onDisplay;
  void ShowProgress(const ProgressDisplay& display) override {
    displays.push_back(display);
    if (onDisplay) onDisplay(display);
  }
  bool StopAskedInProgressWindow() const override { return stopAsked; }
  void CloseProgressWindow() override {
    calls.push_back("progress closed");
    progressClosedAt = elapsed();
  }
  void HandleEventsFor(milliseconds time) override {
    const auto real = std::chrono::steady_clock::now();
    if (lastEvents) longestGap = std::max(longestGap, real - *lastEvents);
    // A little real time too, for the job's thread to get on; the fake time runs far faster.
    std::this_thread::sleep_for(milliseconds(1));
    lastEvents = std::chrono::steady_clock::now();
    now += time;
    while (!at.empty() && at.begin()->first <= elapsed()) {
      auto action = at.begin()->second;
      at.erase(at.begin());
      action();
    }
  }
  void HideWindow() override {
    calls.push_back("hidden");
    hiddenAt = elapsed();
  }
  std::optional<milliseconds> hiddenAt;
  void CloseWindow() override { calls.push_back("closed"); }
};

// Waits for jobs left behind, so that no test sees another's descriptors.
void AwaitLeftJobs() {
  for (int wait = 0; wait < 5000 && Job::Running() > 0; ++wait) {
    std::this_thread::sleep_for(milliseconds(2));
  }
}

class MainWindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.PathOf("data.fifo");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    writer_ = ::open(fifo_.c_str(), O_RDWR);  // a source that never ends by itself
    ASSERT_GE(writer_, 0);
    port_.data = fifo_;
    port_.definition = dir_.Write("layout.def", "213\n");
    port_.savePath = dir_.Write("out.csv", kOld);
  }
  void TearDown() override {
    ::close(writer_);
    AwaitLeftJobs();
  }

  TempDir dir_;
  std::string fifo_;
  int writer_ = -1;
  FakePort port_;
  MainWindowController controller_{port_, [this] { return port_.now; }};
};

TEST_F(MainWindowControllerTest, ProgressAfterHalfASecondAndCancelStopsIt) {
  port_.at.emplace(milliseconds(1000), [this] { port_.stopAsked = true; });
  controller_.Convert();
  ASSERT_TRUE(port_.progressOpenedAt);
  EXPECT_GE(*port_.progressOpenedAt, milliseconds(500));
  EXPECT_LT(*port_.progressOpenedAt, milliseconds(500) + ProgressPacing::kLookEvery * 2);
  EXPECT_EQ(port_.calls,
            (Names{"save dialog", "progress", "progress closed", "変換を中止しました"}));
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
  EXPECT_EQ(controller_.CurrentState(), State::kIdle);
  EXPECT_FALSE(port_.busy);
  // The stop is acknowledged on the next look, with the figures of a source without a size.
  ASSERT_GE(port_.displays.size(), 2u);
  EXPECT_EQ(port_.displays.front().stage, progress_window::kConverting);
  EXPECT_EQ(port_.displays.front().permille, -1);
  EXPECT_EQ(port_.displays.back().stage, progress_window::kStopping);
  EXPECT_FALSE(port_.displays.back().cancellable);
}

// A job that ends just after the progress window appeared keeps it up long enough to be read;
// only then comes the message.
TEST_F(MainWindowControllerTest, TheProgressWindowNeverFlashes) {
  port_.at.emplace(milliseconds(600), [this] {
    ::close(writer_);
    writer_ = ::open("/dev/null", O_RDONLY);
  });
  controller_.Convert();
  ASSERT_TRUE(port_.progressOpenedAt && port_.progressClosedAt);
  EXPECT_GE(*port_.progressClosedAt - *port_.progressOpenedAt, ProgressPacing::kShowAtLeast);
  EXPECT_EQ(port_.calls, (Names{"save dialog", "progress", "progress closed", "complete!"}));
}

// Every entry asked in every state: only idle takes them, and a close request while anything
// runs ends it, says nothing more, and closes the window afterwards.
TEST_F(MainWindowControllerTest, EveryEntryAsksTheOneState) {
  std::optional<MainWindowController> controller;
  const DroppedFile dropped[] = {{dir_.Write("other.dat", "x")}};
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
         return !port_.openDialogFolders.empty();
       }},
      {"drop", [&] { return controller->Drop(dropped); }},
  };
  struct Where {
    State state;
    std::function<void(std::function<void()>)> enter;  // runs the check inside that state
  };
  const Where places[] = {
      {State::kChoosingFile,
       [&](auto check) {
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
         port_.at.emplace(milliseconds(100), check);
         controller->Convert();
       }},
  };
  for (const Where& place : places) {
    for (const Entry& entry : entries) {
      SCOPED_TRACE(entry.name);
      port_ = FakePort{};
      port_.data = fifo_;
      port_.definition = dir_.PathOf("layout.def");
      port_.savePath = dir_.PathOf("out.csv");
      controller.emplace(port_, [this] { return port_.now; });
      bool checked = false;
      place.enter([&] {
        EXPECT_EQ(controller->CurrentState(), place.state);
        mark = port_.calls.size();
        port_.inOpenDialog = port_.inAbout = port_.inSaveDialog = nullptr;
        port_.openDialogFolders.clear();
        EXPECT_FALSE(entry.run()) << "taken while busy";
        port_.calls.resize(mark);
        EXPECT_EQ(controller->CurrentState(), place.state);
        // Then the user closes the window.
        EXPECT_FALSE(controller->CloseRequested());
        EXPECT_EQ(controller->CurrentState(), State::kLeaving);
        EXPECT_FALSE(controller->CloseRequested()) << "asked twice";
        checked = true;
      });
      ASSERT_TRUE(checked);
      EXPECT_EQ(controller->CurrentState(), State::kIdle);
      ASSERT_FALSE(port_.calls.empty());
      EXPECT_EQ(port_.calls.back(), "closed");
      for (const std::string& call : port_.calls) EXPECT_NE(call, "変換を中止しました");
      EXPECT_TRUE(controller->CloseRequested()) << "the window may close now";
      EXPECT_EQ(ReadFileBytes(dir_.PathOf("out.csv")), kOld);
      AwaitLeftJobs();
    }
  }
}

TEST_F(MainWindowControllerTest, ClosingDuringTheJobStopsItSilentlyThenCloses) {
  port_.at.emplace(milliseconds(200), [this] { EXPECT_FALSE(controller_.CloseRequested()); });
  const int descriptors = OpenDescriptorCount();
  controller_.Convert();
  EXPECT_EQ(port_.calls, (Names{"save dialog", "hidden", "closed"}));
  EXPECT_EQ(port_.hiddenAt, milliseconds(200));
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
  EXPECT_EQ(controller_.CurrentState(), State::kIdle);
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
  EXPECT_LE(*port_.progressClosedAt, milliseconds(800) + ProgressPacing::kLookEvery);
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
  controller.ChooseDefinitionFile();
  controller.ChooseDefinitionFile();
  port.data.clear();
  port.openDialogAnswer.reset();
  controller.ChooseDataFile();
  EXPECT_EQ(port.openDialogFolders, (Names{dir.path(), "/survey/2026", ""}));
  EXPECT_EQ(port.definition, "/survey/2026/new.def");

  const DroppedFile both[] = {{"/a/x.def"}, {"/a/y.dat"}};
  EXPECT_TRUE(controller.Drop(both));
  EXPECT_EQ(port.data, "/a/y.dat");
  EXPECT_EQ(port.definition, "/a/x.def");
  EXPECT_EQ(platform::FolderPart("/x.dat"), "/");
  EXPECT_EQ(platform::FolderPart("x.dat"), "");
}

// Waits the window must outlive: each is cancelled one second after the press.
struct WaitCase {
  const char* name;
  // Sets the case up in `dir`; may return an open descriptor the test closes at the end.
  std::function<int(const TempDir& dir, FakePort& port)> arrange;
};

void PrintTo(const WaitCase& c, std::ostream* out) { *out << c.name; }

class WaitTableTest : public ::testing::TestWithParam<WaitCase> {};

int Fifo(const std::string& path) { return ::mkfifo(path.c_str(), 0600) == 0 ? -1 : -2; }

TEST_P(WaitTableTest, TheWindowOutlivesTheWaitAndCancelKeepsTheOldOutput) {
  std::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  FakePort port;
  port.data = dir.Write("data.dat", ManyRecords(4096));
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.Write("out.csv", kOld);
  const int descriptors = OpenDescriptorCount();
  const int held = GetParam().arrange(dir, port);
  ASSERT_NE(held, -2);
  const Names entries = FolderEntries(dir.path());
  // A FIFO output has nothing to keep, and reading it would wait for a writer.
  const bool regular = std::filesystem::is_regular_file(port.savePath);
  const std::string outputBefore = regular ? ReadFileBytes(port.savePath) : "";
  MainWindowController controller(port, [&port] { return port.now; });
  using Real = std::chrono::steady_clock;
  Real::time_point asked, told;
  port.at.emplace(milliseconds(1000), [&] {
    port.stopAsked = true;
    asked = Real::now();
  });
  port.inMessage = [&] { told = Real::now(); };
  const auto pressed = Real::now();

  controller.Convert();
  std::printf("%s: pressed to stop asked %.0f ms, stop asked to message %.0f ms\n", GetParam().name,
              std::chrono::duration<double, std::milli>(asked - pressed).count(),
              std::chrono::duration<double, std::milli>(told - asked).count());
  platform::faults::SlowDownOpening("", 0);
  platform::faults::Inject(platform::faults::Call::kSlowSync, 0);

  ASSERT_TRUE(port.progressOpenedAt);
  EXPECT_GE(*port.progressOpenedAt, milliseconds(500));
  EXPECT_LT(*port.progressOpenedAt, milliseconds(650));
  EXPECT_LT(port.longestGap, std::chrono::seconds(1)) << "the window's thread waited on a file";
  ASSERT_FALSE(port.calls.empty());
  EXPECT_EQ(port.calls.back(), "変換を中止しました");
  ASSERT_FALSE(port.displays.empty());
  EXPECT_EQ(port.displays.back().stage, progress_window::kStopping);
  if (regular) {
    EXPECT_EQ(ReadFileBytes(port.savePath), outputBefore);
  }
  EXPECT_EQ(FolderEntries(dir.path()), entries) << "something was left beside the output";
  if (held >= 0) ::close(held);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(controller.CurrentState(), State::kIdle);
}

INSTANTIATE_TEST_SUITE_P(
    Waits, WaitTableTest,
    ::testing::Values(WaitCase{"SlowDataOpen",
                               [](const TempDir&, FakePort&) {
                                 platform::faults::SlowDownOpening("data.dat", 1500);
                                 return -1;
                               }},
                      WaitCase{"SlowDefinitionOpen",
                               [](const TempDir&, FakePort&) {
                                 platform::faults::SlowDownOpening("layout.def", 1500);
                                 return -1;
                               }},
                      WaitCase{"SlowOutputOpen",
                               [](const TempDir&, FakePort&) {
                                 platform::faults::SlowDownOpening("out.csv", 1500);
                                 return -1;
                               }},
                      WaitCase{"DataFifoWithoutAWriter",
                               [](const TempDir& dir, FakePort& port) {
                                 port.data = dir.PathOf("data.fifo");
                                 return Fifo(port.data);
                               }},
                      WaitCase{"StalledDataFifo",
                               [](const TempDir& dir, FakePort& port) {
                                 port.data = dir.PathOf("data.fifo");
                                 if (Fifo(port.data) != -1) return -2;
                                 return ::open(port.data.c_str(), O_RDWR);
                               }},
                      WaitCase{"StalledDefinitionFifo",
                               [](const TempDir& dir, FakePort& port) {
                                 port.definition = dir.PathOf("layout.fifo");
                                 if (Fifo(port.definition) != -1) return -2;
                                 const int writer = ::open(port.definition.c_str(), O_RDWR);
                                 return ::write(writer, "21", 2) == 2 ? writer : -2;
                               }},
                      WaitCase{"OutputFifoWithoutAReader",
                               [](const TempDir& dir, FakePort& port) {
                                 port.savePath = dir.PathOf("out.fifo");
                                 return Fifo(port.savePath);
                               }},
                      WaitCase{"StalledOutputFifo",
                               [](const TempDir& dir, FakePort& port) {
                                 port.data = dir.Write("data.dat", ManyRecords(4 << 20));
                                 port.savePath = dir.PathOf("out.fifo");
                                 if (Fifo(port.savePath) != -1) return -2;
                                 return ::open(port.savePath.c_str(),
                                               O_RDONLY | O_NONBLOCK);  // never reads
                               }},
                      WaitCase{"SlowSync",
                               [](const TempDir&, FakePort&) {
                                 platform::faults::Inject(platform::faults::Call::kSlowSync, 1500);
                                 return -1;
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PointOfNoReturnTest, OnceTheRenameHasBegunCancelIsDisabledAndTheNewOutputWhole) {
  TempDir dir;
  FakePort port;
  const std::string data = ManyRecords(4096);
  port.data = dir.Write("data.dat", data);
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.Write("out.csv", kOld);
  const platform::faults::Injected slowRename(platform::faults::Call::kSlowRename, 1500);
  MainWindowController controller(port, [&port] { return port.now; });
  // The user presses Cancel as soon as the window says it is saving and may no longer stop.
  bool late = false;
  port.onDisplay = [&](const ProgressDisplay& display) {
    if (display.stage == progress_window::kSaving && !display.cancellable)
      late = port.stopAsked = true;
  };
  controller.Convert();
  EXPECT_TRUE(late);
  ASSERT_FALSE(port.calls.empty());
  EXPECT_EQ(port.calls.back(), "complete!");
  std::string rows;
  for (std::size_t i = 0; i < data.size() / 8; ++i) rows += "AB,,15,,\r\n";
  EXPECT_EQ(ReadFileBytes(port.savePath), rows);
  for (const ProgressDisplay& display : port.displays)
    EXPECT_NE(display.stage, progress_window::kStopping);
}

TEST(FifoOutputTest, AReaderThatGoesAwayIsAFailedWrite) {
  std::signal(SIGPIPE, SIG_IGN);
  TempDir dir;
  FakePort port;
  port.data = dir.Write("data.dat", ManyRecords(4 << 20));
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.PathOf("out.fifo");
  ASSERT_EQ(::mkfifo(port.savePath.c_str(), 0600), 0);
  int reader = ::open(port.savePath.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // The reader takes a little, then goes.
  port.at.emplace(milliseconds(700), [&] {
    char some[4096];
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

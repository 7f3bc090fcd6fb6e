// The main window's logic without a toolkit: a fake window and a clock the test moves, around a
// real job on a source the test controls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionController.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using std::chrono::milliseconds;
using testing::ReadFileBytes;
using testing::TempDir;
using Names = std::vector<std::string>;
using TimePoint = std::chrono::steady_clock::time_point;

// What the output file holds before a conversion; a stopped job has to leave it byte for byte.
constexpr char kOld[] = "the old output\r\n";

// Records what the controller asks of the window; time moves only while it handles events.
class FakePort : public MainWindowPort {
 public:
  std::string method = "sas->csv", data, definition, savePath;
  std::vector<std::string> calls;
  // Starts at the clock's epoch, from which elapsed() counts, so the keys of `at` and
  // progressOpenedAt are fake milliseconds since the port was made.
  TimePoint now{};
  milliseconds elapsed() const {
    return std::chrono::duration_cast<milliseconds>(now - TimePoint{});
  }
  // Runs once the clock has reached its time, from the event loop.
  std::multimap<milliseconds, std::function<void()>> at;
  bool stopAsked = false;
  std::optional<milliseconds> progressOpenedAt;
  std::vector<std::string> openDialogFolders;
  std::optional<std::string> openDialogAnswer;

  std::string MethodText() const override { return method; }
  std::string DataFilePath() const override { return data; }
  std::string DefinitionFilePath() const override { return definition; }
  void ShowDataFilePath(const std::string& path) override { data = path; }
  void ShowDefinitionFilePath(const std::string& path) override { definition = path; }
  std::optional<std::string> RunOpenDialog(std::string_view, const std::string& folder) override {
    openDialogFolders.push_back(folder);
    return openDialogAnswer;
  }
  void SetSaveDialogFor(const ConversionMethod&) override {}
  bool RunSaveDialog() override {
    calls.push_back("save dialog");
    return true;
  }
  std::string SavePath() const override { return savePath; }
  void ShowMessage(std::string_view text) override { calls.push_back(std::string(text)); }
  void ShowAboutBox() override { calls.push_back("about"); }
  void SetBusy(bool busy) override { calls.push_back(busy ? "busy" : "idle"); }
  void OpenProgressWindow() override {
    calls.push_back("progress");
    progressOpenedAt = elapsed();
  }
  void ShowProgress(std::uint64_t, std::int64_t) override {}
  bool StopAskedInProgressWindow() const override { return stopAsked; }
  void CloseProgressWindow() override { calls.push_back("progress closed"); }
  // Moves the fake clock, then runs what has come due, earliest first: when `now` goes from 90 to
  // 110 ms, an action set for 100 runs in this call.
  void HandleEventsFor(milliseconds time) override {
    // A little real time too, for the job's thread to get on; the fake time runs far faster.
    std::this_thread::sleep_for(milliseconds(1));
    now += time;
    while (!at.empty() && at.begin()->first <= elapsed()) {
      // Copied out and erased before it runs, so that an action may add to `at`, or come back into
      // this function, without being run twice.
      auto action = at.begin()->second;
      at.erase(at.begin());
      action();
    }
  }
  void CloseWindow() override { calls.push_back("closed"); }
};

// The data is a FIFO that nobody writes to, so Convert() returns only once the job is stopped. A
// test must therefore put the stop, or the closing, into port_.at before it calls Convert().
class ConversionControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo_ = dir_.PathOf("data.fifo");
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    // Opening for reading and writing does not wait for another end on Linux, and as long as this
    // descriptor is open a reader gets no end of file.
    writer_ = ::open(fifo_.c_str(), O_RDWR);  // a source that never ends by itself
    ASSERT_GE(writer_, 0);
    port_.data = fifo_;
    port_.definition = dir_.Write("layout.def", "213\n");
    port_.savePath = dir_.Write("out.csv", kOld);
  }
  void TearDown() override { ::close(writer_); }

  TempDir dir_;
  std::string fifo_;
  int writer_ = -1;
  FakePort port_;
  // Declared after port_, which its constructor takes and its clock reads.
  ConversionController controller_{port_, [this] { return port_.now; }};
};

TEST_F(ConversionControllerTest, ProgressAfterHalfASecondAndCancelStopsIt) {
  port_.at.emplace(milliseconds(1000), [this] { port_.stopAsked = true; });
  controller_.Convert();
  ASSERT_TRUE(port_.progressOpenedAt);
  // The fake clock moves in steps, so the window may open a little after half a second; two looks
  // are the lateness allowed.
  EXPECT_GE(*port_.progressOpenedAt, milliseconds(500));
  EXPECT_LT(*port_.progressOpenedAt, milliseconds(500) + ProgressPacing::kLookEvery * 2);
  // The message comes last, when the progress window is closed and the main window is idle again.
  EXPECT_EQ(port_.calls, (Names{"save dialog", "busy", "progress", "progress closed", "idle",
                                "変換を中止しました"}));
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
  EXPECT_FALSE(controller_.Busy());
}

TEST_F(ConversionControllerTest, NoOtherCommandStartsWhileBusy) {
  const DroppedFile dropped[] = {{dir_.Write("other.dat", "x")}};
  struct Attempt {
    const char* name;
    std::function<void()> run;
  };
  // Each attempt runs from HandleEventsFor(), inside the Convert() call below, at 100, 200, 300,
  // 400 and 500 ms. One that got through would leave a second "save dialog", an "about", a dialog
  // folder or a changed data path.
  const Attempt attempts[] = {
      {"convert", [this] { controller_.Convert(); }},
      {"about", [this] { controller_.ShowAbout(); }},
      {"choose data", [this] { controller_.ChooseDataFile(); }},
      {"choose definition", [this] { controller_.ChooseDefinitionFile(); }},
      {"drop", [&] { EXPECT_FALSE(controller_.Drop(dropped)); }},
  };
  milliseconds when{100};
  for (const Attempt& attempt : attempts) {
    port_.at.emplace(when, attempt.run);
    when += milliseconds(100);
  }
  // `when` is 600 here, after the last attempt, so the job is still running during all five.
  port_.at.emplace(when, [this] { port_.stopAsked = true; });
  // An answer stands ready, so a data dialog that did open would also change port_.data.
  port_.openDialogAnswer = "/elsewhere/x.dat";
  controller_.Convert();
  EXPECT_EQ(port_.calls, (Names{"save dialog", "busy", "progress", "progress closed", "idle",
                                "変換を中止しました"}));
  EXPECT_TRUE(port_.openDialogFolders.empty());
  EXPECT_EQ(port_.data, fifo_);
  EXPECT_FALSE(controller_.TakesDrops() && controller_.Busy());
}

TEST_F(ConversionControllerTest, ClosingDuringTheJobStopsItSilentlyThenCloses) {
  port_.at.emplace(milliseconds(200), [this] { EXPECT_FALSE(controller_.CloseRequested()); });
  controller_.Convert();
  // The close comes at 200 ms, before progress would open at 500, so no progress calls appear; the
  // stop is not announced either, and "closed" follows only after "idle".
  EXPECT_EQ(port_.calls, (Names{"save dialog", "busy", "idle", "closed"}));
  EXPECT_EQ(ReadFileBytes(port_.savePath), kOld);
  EXPECT_TRUE(controller_.CloseRequested()) << "with no job, the window closes at once";
}

TEST(ConversionControllerRulesTest, ShortJobShowsNoProgressAndTheDialogStartsByTheFile) {
  TempDir dir;
  FakePort port;
  ConversionController controller(port, [&port] { return port.now; });
  port.data = dir.Write("data.dat", "AB 1.5\n");
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.PathOf("out.csv");
  controller.Convert();
  EXPECT_EQ(port.calls, (Names{"save dialog", "busy", "idle", "complete!"}));
  // The layout's digits give fields of 2, 1 and 3 bytes, and its LF a fourth of none: "AB", then
  // the space, which is dropped, then "1.5" without its point, then nothing. A separator follows
  // each field, and the LF is stored as CR LF.
  EXPECT_EQ(ReadFileBytes(port.savePath), "AB,,15,,\r\n");

  port.openDialogAnswer = "/survey/2026/new.def";
  // The first dialog starts in the folder of layout.def; its answer becomes the definition, so the
  // second starts in /survey/2026.
  controller.ChooseDefinitionFile();
  controller.ChooseDefinitionFile();
  port.data.clear();
  // No answer is a cancelled dialog. With the data path empty too, the dialog is given an empty
  // folder.
  port.openDialogAnswer.reset();
  controller.ChooseDataFile();
  EXPECT_EQ(port.openDialogFolders, (Names{dir.path(), "/survey/2026", ""}));
  EXPECT_EQ(port.definition, "/survey/2026/new.def");

  // The definition comes first here, to show that the order of the dropped files does not decide
  // which path each one sets.
  const DroppedFile both[] = {{"/a/x.def"}, {"/a/y.dat"}};
  EXPECT_TRUE(controller.Drop(both));
  EXPECT_EQ(port.data, "/a/y.dat");
  EXPECT_EQ(port.definition, "/a/x.def");
  // A file right under the root keeps "/" as its folder, while a bare name has none.
  EXPECT_EQ(FolderOfPath("/x.dat"), "/");
  EXPECT_EQ(FolderOfPath("x.dat"), "");
}

}  // namespace
}  // namespace kolvarin

// The main window's waits on every host: held opens and syncs, each cancelled, and a rename past
// the point of no return.
#include "WaitTable.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "InjectedFaults.h"
#include "MainWindowController.h"

namespace kolvarin::test {
namespace {

using State = MainWindowController::State;
using Names = std::vector<std::string>;

}  // namespace

// Runs once for each row of the table, including rows other test files add. The job is stuck in a
// file call, the user cancels at 1000 ms, and the window must keep looking, report the cancel and
// leave the folder as it was.
TEST_P(WaitTableTest, TheWindowOutlivesTheWaitAndCancelKeepsTheOldOutput) {
  // Declared first and so destroyed last, also when an ASSERT leaves the test early.
  const platform::faults::LiftedAtEnd lifted;
  TempDir dir;
  FakePort port;
  port.data = dir.Write("data.dat", ManyRecords(4096));
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.Write("out.csv", kOldOutput);
  // Counted before arrange, which may open descriptors of its own; undo closes those before the
  // second count.
  const int descriptors = OpenDescriptorCount();
  // Runs after the ordinary files are in place, so a row only replaces the path it is about.
  const auto undo = GetParam().arrange(dir, port);
  ASSERT_TRUE(undo.has_value()) << "the case could not be set up";
  // Listed after arrange, so a FIFO made by the row belongs to the expected entries.
  const Names entries = FolderEntries(dir.path());
  // A FIFO output has nothing to keep, and reading it would wait for a writer.
  const bool regular = std::filesystem::is_regular_file(port.savePath);
  const std::string outputBefore = regular ? ReadFileBytes(port.savePath) : "";
  MainWindowController controller(port, [&port] { return port.now; });
  using Real = std::chrono::steady_clock;
  // Real times, printed for whoever reads the log; no expectation rests on them, as they vary with
  // the machine.
  Real::time_point asked, told;
  port.at.emplace(milliseconds(1000), [&] {
    port.stopAsked = true;
    asked = Real::now();
  });
  // A held call ends once the job has been asked to stop, as a slow one ends by itself; a window
  // that waited on it would wait the hold's whole length.
  port.at.emplace(milliseconds(1100), [] { platform::faults::Release(); });
  port.inMessage = [&] { told = Real::now(); };
  const auto pressed = Real::now();

  controller.Convert();
  std::printf("%s: pressed to stop asked %.0f ms, stop asked to message %.0f ms\n", GetParam().name,
              std::chrono::duration<double, std::milli>(asked - pressed).count(),
              std::chrono::duration<double, std::milli>(told - asked).count());

  ASSERT_TRUE(port.progressOpenedAt);
  EXPECT_GE(*port.progressOpenedAt, milliseconds(500));
  EXPECT_LT(*port.progressOpenedAt, milliseconds(650));
  // Had the window's thread made the held call itself, one gap between its looks would have come
  // near the whole hold.
  EXPECT_LT(port.longestGap, milliseconds(platform::faults::kLongestHoldMilliseconds / 2))
      << "the window's thread waited on a file";
  ASSERT_FALSE(port.calls.empty());
  EXPECT_EQ(port.calls.back(), "変換を中止しました");
  ASSERT_FALSE(port.displays.empty());
  EXPECT_EQ(port.displays.back().stage, "中止しています…");
  if (regular) {
    EXPECT_EQ(ReadFileBytes(port.savePath), outputBefore);
  }
  // Catches a temporary output that a cancelled job failed to remove.
  EXPECT_EQ(FolderEntries(dir.path()), entries) << "something was left beside the output";
  // A row with nothing to undo gives an empty function, and calling one would throw.
  if (*undo) (*undo)();
  // Compared without waiting for jobs: after a plain cancel the files must be closed by the time
  // Convert returns.
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(controller.CurrentState(), State::kIdle);
}

INSTANTIATE_TEST_SUITE_P(Held, WaitTableTest,
                         ::testing::Values(WaitCase{"SlowDataOpen",
                                                    [](const TempDir&, FakePort&) {
                                                      // The name must match the file written at the start
                                                      // of the test, or nothing is held and the job simply
                                                      // completes.
                                                      platform::faults::HoldOpening("data.dat");
                                                      return std::function<void()>{};
                                                    }},
                                           WaitCase{"SlowDefinitionOpen",
                                                    [](const TempDir&, FakePort&) {
                                                      platform::faults::HoldOpening("layout.def");
                                                      return std::function<void()>{};
                                                    }},
                                           WaitCase{"SlowOutputOpen",
                                                    [](const TempDir&, FakePort&) {
                                                      platform::faults::HoldOpening("out.csv");
                                                      return std::function<void()>{};
                                                    }},
                                           WaitCase{"SlowSync",
                                                    [](const TempDir&, FakePort&) {
                                                      // The sync is still before the point of no return,
                                                      // so here the cancel is taken and the old output
                                                      // stays.
                                                      platform::faults::Hold(
                                                          platform::faults::Call::kSlowSync);
                                                      return std::function<void()>{};
                                                    }}),
                         [](const auto& info) { return std::string(info.param.name); });

namespace {

// The counterpart of the table above: a Cancel that comes after the rename has begun must have no
// effect, neither on the output nor on what the window says.
TEST(PointOfNoReturnTest, OnceTheRenameHasBegunCancelIsDisabledAndTheNewOutputWhole) {
  TempDir dir;
  FakePort port;
  const std::string data = ManyRecords(4096);
  port.data = dir.Write("data.dat", data);
  port.definition = dir.Write("layout.def", "213\n");
  port.savePath = dir.Write("out.csv", kOldOutput);
  const platform::faults::LiftedAtEnd lifted;
  platform::faults::Hold(platform::faults::Call::kSlowRename);
  MainWindowController controller(port, [&port] { return port.now; });
  // The user presses Cancel as soon as the window says it is saving and may no longer stop; the
  // rename goes on a tenth of a second later.
  bool late = false;
  port.onDisplay = [&](const ProgressDisplay& display) {
    // `late` lets this act once; without it, each further display of the saving stage would ask
    // again and schedule another release.
    if (display.stage == "保存しています…" && !display.cancellable && !late) {
      late = port.stopAsked = true;
      // Set relative to the present fake time, because the moment the rename begins is not known
      // beforehand.
      port.at.emplace(port.elapsed() + milliseconds(100), [] { platform::faults::Release(); });
    }
  };
  controller.Convert();
  EXPECT_TRUE(late);
  ASSERT_FALSE(port.calls.empty());
  EXPECT_EQ(port.calls.back(), "complete!");
  std::string rows;
  // A record "AB 1.5\r\n" is 8 bytes long, so 4096 bytes of data give 512 rows.
  for (std::size_t i = 0; i < data.size() / 8; ++i) rows += "AB,,15,,\r\n";
  EXPECT_EQ(ReadFileBytes(port.savePath), rows);
  // The late press must not even be shown as a stop under way.
  for (const ProgressDisplay& display : port.displays) EXPECT_NE(display.stage, "中止しています…");
}

}  // namespace
}  // namespace kolvarin::test

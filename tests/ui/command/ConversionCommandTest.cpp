/*
 * Runs the conversion command against a fake window and checks what each way through it leaves
 * behind: the message, the save dialog's filter, the open descriptors and the file contents. A
 * table of cases drives one parameterised test, whose fixture makes fresh files and links and
 * turns the short names in a case into paths. The case fills the window, the command runs once,
 * and what the window recorded is then compared with the case. Two separate tests cover an output
 * marked immutable and the state of the output at the moment the message shows.
 */
#include "ConversionCommand.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using test::FakeWindow;
using test::OpenDescriptorCount;
using test::ReadFileBytes;
using test::TempDir;

// Two records of six characters each, which the definition "213" splits into 2, 1 and 3
// characters. kCsvRows and kTabRows below are the rows expected from exactly this pair, so the
// four constants have to change together.
constexpr char kData[] = "AB 1.5\nCD 2.0\n";
constexpr char kDefinition[] = "213\n";
constexpr char kOldOutput[] = "old contents";

// One way through the command, with its input and the expected outcome. The members are filled by
// position in the tables below, so a new one in the middle shifts the values of the existing
// cases.
struct CommandCase {
  const char* name;
  std::string method;
  std::string data;        // a path, or a name the fixture resolves
  std::string definition;  // likewise
  bool confirm;
  std::string output;        // likewise
  std::string_view message;  // empty: none shown
  // The output is closed before the outcome is told, committed or given up on: only the inputs
  // may still be open.
  int streamsOpenDuringMessage;
  // Without a value, the case expects that the save dialog is not opened at all.
  std::optional<std::string> filter;       // set on the save dialog, if at all
  // Without a value, an output path that did not exist before must not exist afterwards; one that
  // did exist is not compared.
  std::optional<std::string> outputAfter;  // what the output file holds afterwards
};

// GoogleTest finds this overload through the namespace of its argument and prints the case's name
// on a failure instead of the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class ConversionCommandTest : public ::testing::TestWithParam<CommandCase> {
 protected:
  // Runs anew for each case, in a folder of its own, so a case that replaces existing.csv cannot
  // affect another.
  void SetUp() override {
    dataPath_ = dir_.Write("data.dat", kData);
    definitionPath_ = dir_.Write("layout.def", kDefinition);
    dir_.Write("existing.csv", kOldOutput);
    std::filesystem::create_directory(dir_.PathOf("folder"));
    // Wine makes no symbolic links; the case that needs one is skipped there.
    std::error_code error;
    // This overload reports a failure through the error code instead of throwing, so the other
    // cases still run where links cannot be made.
    std::filesystem::create_symlink(dataPath_, dir_.PathOf(kLink), error);
    linkMade_ = !error;
    // A second name for the same file, which comparing paths, even resolved ones, would not
    // reveal. This overload throws if the link cannot be made.
    std::filesystem::create_hard_link(definitionPath_, dir_.PathOf("layout-hard.csv"));
  }

  // Turns a case's short name into a path. "data" and "definition" are the real inputs;
  // "missing.dat" or "out.csv" becomes a path in the test's folder; an empty name and an absolute
  // path such as /dev/full pass unchanged.
  std::string Resolve(const std::string& name) const {
    if (name == "data") return dataPath_;
    // Names the same file as dataPath_ with a different string, so a plain comparison of paths
    // would miss the match.
    if (name == "data-other-spelling") return dir_.path() + "/./data.dat";
    if (name == "definition") return definitionPath_;
    // The test for an empty name has to come first, since front() on an empty string is undefined.
    if (name.empty() || name.front() == '/') return name;
    return dir_.PathOf(name);
  }

  static constexpr const char* kLink = "data-link.csv";

  TempDir dir_;
  std::string dataPath_;
  std::string definitionPath_;
  bool linkMade_ = false;
};

TEST_P(ConversionCommandTest, FollowsItsPath) {
  const CommandCase& c = GetParam();
  if (c.output == kLink && !linkMade_) GTEST_SKIP() << "no symbolic link can be made here";
  FakeWindow window;
  window.method = c.method;
  window.data = Resolve(c.data);
  window.definition = Resolve(c.definition);
  window.confirm = c.confirm;
  window.savePath = Resolve(c.output);
  // Both the path and whether it existed are noted before the run, because afterwards it can no
  // longer be told whether the command created the file.
  const std::string outputPath = window.savePath;
  const bool outputExisted = std::filesystem::exists(outputPath);
  const int descriptors = OpenDescriptorCount();

  RunConversionCommand(window);

  if (c.message.empty()) {
    EXPECT_TRUE(window.messages.empty());
  } else {
    // Has to be an ASSERT: the lines below take element 0 of the window's records, which is there
    // only if a message was shown.
    ASSERT_EQ(window.messages, std::vector<std::string>{std::string(c.message)});
    // Counts relative to the start. With a missing definition only the data is open, so 1 is
    // expected; once both inputs are open it is 2, and a 3 would mean the output was still open.
    EXPECT_EQ(window.descriptorsWhileShown[0], descriptors + c.streamsOpenDuringMessage);
    for (const std::string& name : window.foldersWhileShown[0]) {
      EXPECT_EQ(name.find(".kolvarin-"), std::string::npos) << "left while the message showed";
    }
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  // Both sides are optional, so an empty one in the case also requires that no filter was set.
  EXPECT_EQ(window.saveFilter, c.filter);
  // Catches a dialog opened twice, which the filter alone would not show.
  EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "save dialog"),
            c.filter.has_value() ? 1 : 0);
  if (c.outputAfter) {
    EXPECT_EQ(ReadFileBytes(outputPath), *c.outputAfter);
  } else if (!outputExisted && !outputPath.empty()) {
    // Reached only for a path that did not exist before; /dev/full and the folder did exist, so
    // they are left out here.
    EXPECT_FALSE(std::filesystem::exists(outputPath)) << "an output file was created";
  }
  // Checked in every case that is not skipped, whatever its outcome: the inputs must be unchanged,
  // above all where the output path leads to one of them.
  EXPECT_EQ(ReadFileBytes(dataPath_), kData);
  EXPECT_EQ(ReadFileBytes(definitionPath_), kDefinition);
}

const std::string kCsv("csvファイル(*.csv)|*.csv");
const std::string kTab("タブ区切りファイル(*.dat)|*.dat");
// "AB 1.5" gives AB, an empty field for the blank, 15 without its decimal point, and two more
// empty fields, so each row has four separators. Rows end in CR LF although kData ends its lines
// in LF alone.
const std::string kCsvRows = "AB,,15,,\r\nCD,,20,,\r\n";
const std::string kTabRows = "AB\t\t15\t\t\r\nCD\t\t20\t\t\r\n";

// The cases follow the command's own order: method, data, definition, save dialog, output. The
// expected values show how far each one gets: an early failure has no filter and 0 or 1 open
// streams, while a failure at the output has a filter and 2.
INSTANTIATE_TEST_SUITE_P(
    Paths, ConversionCommandTest,
    ::testing::Values(
        CommandCase{"NoMethodOpensNothing",
                    "",
                    "data",
                    "definition",
                    true,
                    "out.csv",
                    "変換方法を選択してください",
                    0,
                    {},
                    {}},
        CommandCase{"UnknownMethodCountsAsNone",
                    "SAS->CSV",
                    "data",
                    "definition",
                    true,
                    "out.csv",
                    "変換方法を選択してください",
                    0,
                    {},
                    {}},
        CommandCase{"DataFileMissing",
                    "sas->csv",
                    "missing.dat",
                    "definition",
                    true,
                    "out.csv",
                    "SASデータファイルが開けません",
                    0,
                    {},
                    {}},
        CommandCase{"DataPathEmpty",
                    "sas->csv",
                    "",
                    "definition",
                    true,
                    "out.csv",
                    "SASデータファイルが開けません",
                    0,
                    {},
                    {}},
        CommandCase{"DataPathIsAFolder",
                    "sas->csv",
                    "folder",
                    "definition",
                    true,
                    "out.csv",
                    "SASデータファイルが開けません",
                    0,
                    {},
                    {}},
        CommandCase{"DefinitionMissingClosesTheData",
                    "sas->csv",
                    "data",
                    "missing.def",
                    true,
                    "out.csv",
                    "データ定義ファイルが開けません",
                    1,
                    {},
                    {}},
        CommandCase{"DefinitionPathEmpty",
                    "sas->spss",
                    "data",
                    "",
                    true,
                    "out.csv",
                    "データ定義ファイルが開けません",
                    1,
                    {},
                    {}},
        CommandCase{"SaveDialogCancelled",
                    "sas->csv",
                    "data",
                    "definition",
                    false,
                    "out.csv",
                    {},
                    0,
                    kCsv,
                    {}},
        CommandCase{"OutputInAMissingFolder",
                    "sas->csv",
                    "data",
                    "definition",
                    true,
                    "no-folder/out.csv",
                    "出力ファイルを作成できません",
                    2,
                    kCsv,
                    {}},
        CommandCase{"OutputIsAFolder",
                    "sas->csv",
                    "data",
                    "definition",
                    true,
                    "folder",
                    "出力ファイルを作成できません",
                    2,
                    kCsv,
                    {}},
        CommandCase{"CsvConversion", "sas->csv", "data", "definition", true, "out.csv", "complete!",
                    2, kCsv, kCsvRows},
        CommandCase{"SpssConversion", "sas->spss", "data", "definition", true, "out.dat",
                    "complete!", 2, kTab, kTabRows},
        CommandCase{"ExistingOutputReplaced", "sas->csv", "data", "definition", true,
                    "existing.csv", "complete!", 2, kCsv, kCsvRows},
        CommandCase{"OutputIsTheDataFile", "sas->csv", "data", "definition", true, "data",
                    "入力ファイルと同じファイルには出力できません", 2, kCsv, kData},
        CommandCase{"OutputIsTheDataFileSpeltOtherwise", "sas->csv", "data", "definition", true,
                    "data-other-spelling", "入力ファイルと同じファイルには出力できません", 2, kCsv,
                    kData},
        CommandCase{"OutputIsALinkToTheDataFile", "sas->csv", "data", "definition", true,
                    "data-link.csv", "入力ファイルと同じファイルには出力できません", 2, kCsv,
                    kData},
        CommandCase{"OutputIsAHardLinkToTheDefinition", "sas->spss", "data", "definition", true,
                    "layout-hard.csv", "入力ファイルと同じファイルには出力できません", 2, kTab,
                    kDefinition},
        CommandCase{"OutputIsTheDefinitionFile", "sas->csv", "data", "definition", true,
                    "definition", "入力ファイルと同じファイルには出力できません", 2, kCsv,
                    kDefinition}),
    [](const auto& info) { return std::string(info.param.name); });

#ifndef _WIN32
// Faults that only Linux's devices make: every write to /dev/full fails, and /proc/self/mem opens
// as a file whose reading fails. Windows has no such devices.
INSTANTIATE_TEST_SUITE_P(DeviceFaults, ConversionCommandTest,
                         ::testing::Values(CommandCase{"FullDisk",
                                                       "sas->csv",
                                                       "data",
                                                       "definition",
                                                       true,
                                                       "/dev/full",
                                                       "convert error!",
                                                       2,
                                                       kCsv,
                                                       {}},
                                           CommandCase{"ReadErrorCreatesNothing",
                                                       "sas->csv",
                                                       "/proc/self/mem",
                                                       "definition",
                                                       true,
                                                       "out.csv",
                                                       "convert error!",
                                                       2,
                                                       kCsv,
                                                       {}},
                                           CommandCase{"ReadErrorKeepsTheOldOutput", "sas->csv",
                                                       "/proc/self/mem", "definition", true,
                                                       "existing.csv", "convert error!", 2, kCsv,
                                                       kOldOutput}),
                         [](const auto& info) { return std::string(info.param.name); });
#endif

TEST(ConversionCommandFailureTest, ImmutableOutputKeepsItsContents) {
  TempDir dir;
  const std::string locked = dir.Write("locked.csv", kOldOutput);
  // Setting the immutable flag needs privileges and a file system that supports it; a non-zero
  // status skips the test instead of failing it.
  if (std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not available on this file system or for this user";
  }
  FakeWindow window;
  window.method = "sas->csv";
  window.data = dir.Write("data.dat", kData);
  window.definition = dir.Write("layout.def", kDefinition);
  window.savePath = locked;
  RunConversionCommand(window);
  // The flag is cleared right after the run, before the checks, because an immutable file cannot
  // be deleted and would stay behind with its folder.
  std::system(("chattr -i '" + locked + "'").c_str());
  EXPECT_EQ(window.messages, std::vector<std::string>{std::string("出力ファイルを作成できません")});
  EXPECT_EQ(ReadFileBytes(locked), kOldOutput);
}

TEST(ConversionCommandOutcomeTest, LastBufferedBytesArriveBeforeTheMessage) {
  // The output is flushed before the outcome is shown, so what the message says is what the file
  // holds.
  TempDir dir;
  FakeWindow window;
  window.method = "sas->csv";
  window.data = dir.Write("data.dat", kData);
  window.definition = dir.Write("layout.def", kDefinition);
  window.savePath = dir.PathOf("out.csv");
  std::string seen;
  // Reads the output while the message is showing; reading after the command has returned would
  // also pass if the last bytes were written late. If the callback never runs, seen stays empty
  // and the comparison fails.
  window.inMessage = [&] { seen = ReadFileBytes(window.savePath); };
  RunConversionCommand(window);
  EXPECT_EQ(seen, kCsvRows);
}

}  // namespace
}  // namespace kolvarin

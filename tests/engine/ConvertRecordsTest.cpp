/*
 * Runs small conversions whose exact output bytes are written out by hand, then conversions whose
 * input, disk or data file fails or changes under them. The table of cases hands data and
 * definition to ConvertThroughFiles as strings; the failure tests use ConvertPaths, so that they
 * can name special files, and the last test opens the streams itself, because it must attach a
 * watcher before converting. Status and flush result are checked separately, since a failed write
 * may show in the flush alone. Several tests also compare the number of open descriptors before
 * and after, to catch a stream left open.
 */
#include "ConvertRecords.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionMethod.h"
#include "EngineRun.h"
#include "FieldLayout.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using test::ConvertPaths;
using test::ConvertThroughFiles;
using test::OpenDescriptorCount;
using test::TempDir;
using namespace std::string_literals;

// The texts are std::string because some cases hold NUL bytes. The name becomes part of the test's
// name, so it must be unique in the table and made of letters and digits.
struct ConvertCase {
  const char* name;
  std::string definition;
  std::string data;
  char separator;
  std::string output;
};

// GoogleTest finds this by the argument's type, so it has to stay in the same namespace as
// ConvertCase. Without it a failure would print the parameter in a generic form instead of the
// case's name.
void PrintTo(const ConvertCase& c, std::ostream* out) { *out << c.name; }

class ConvertRecordsTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertRecordsTest, WritesTheExpectedBytes) {
  const ConvertCase& c = GetParam();
  TempDir dir;
  // Counted after the directory is made and before the run, so that a difference at the end can
  // come only from the conversion.
  const int descriptors = OpenDescriptorCount();
  const auto run = ConvertThroughFiles(dir, c.data, c.definition, c.separator);
  EXPECT_EQ(run.output, c.output);
  EXPECT_EQ(run.status, kConvertSucceeded);
  EXPECT_TRUE(run.flushed);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// With a LF after it this makes 255 bytes, the most that a layout takes as fields, so the LF still
// gives a last, empty column. One digit more, as in k255Ones, pushes the LF out of the layout and
// the row ends without that column.
const std::string k254Ones(254, '1');
const std::string k255Ones(255, '1');

std::string Repeat(const std::string& text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// A definition's LF is itself a field of width 0, so "213\n" has four columns and Csv ends in two
// commas. After its fields a row takes one more byte, whatever it is. In
// ShortRecordCarriesItsLineFeed the second field takes the LF and stores CR LF, the third takes
// "CD ", and the 1 is swallowed where a LF should stand, so the next row starts at ".5". Literals
// are split after \x1a, and in places after \0, since following digits or letters would join the
// escape; the s suffix keeps what follows a NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertRecordsTest,
    ::testing::Values(
        ConvertCase{"Csv", "213\n", "AB 1.5\n", ',', "AB,,15,,\r\n"},
        ConvertCase{"Spss", "213\n", "AB 1.5\n", '\t', "AB\t\t15\t\t\r\n"},
        ConvertCase{"DecimalPointDropped", "4\n", " 1.5\n", ',', "15,,\r\n"},
        ConvertCase{"OnlySpacesAndStopsGiveAnEmptyColumn", "4\n", " .. \n", ',', ",,\r\n"},
        ConvertCase{"DefinitionWithoutLineFeed", "213", "AB 1.5\n", ',', "AB,,15,\r\n"},
        ConvertCase{"CrLfEverywhere", "213\r\n", "AB 1.5\r\nCD 2.0\r\n", ',',
                    "AB,,15,,\r\nCD,,20,,\r\n"},
        ConvertCase{"OnlyTheFirstDefinitionLineCounts", "2\n999\n", "ab\ncd\n", ',',
                    "ab,,\r\ncd,,\r\n"},
        ConvertCase{"NonDigitsGiveEmptyColumns", "3x2\n", "abcde\n", ',', "abc,,de,,\r\n"},
        ConvertCase{"LineFeedAloneIsOneEmptyField", "\n", "abc", ',', ",\r\n,\r\n,\r\n"},
        ConvertCase{"LastRecordWithoutLineFeed", "213\n", "AB 1.5", ',', "AB,,15,,\r\n"},
        ConvertCase{"TrailingEmptyLineGivesOneMoreRow", "213\n", "AB 1.5\n\n", ',',
                    "AB,,15,,\r\n\r\n,,,,\r\n"},
        ConvertCase{"ShortRecordCarriesItsLineFeed", "213\n", "AB\nCD 1.5\n", ',',
                    "AB,\r\n,CD,,\r\n5,\r\n,,,\r\n"},
        ConvertCase{"LongRecordLeavesTheRestToTheNextPass", "2\n", "abcd\n", ',',
                    "ab,,\r\nd\r\n,,\r\n"},
        ConvertCase{"NulInTheData", "213\n", "A\0 1.5\n"s, ',', "A\0,,15,,\r\n"s},
        ConvertCase{"EmptyData", "213\n", "", ',', ""},
        ConvertCase{"CommaPassesIntoCsv", "3\n", "a,b\n", ',', "a,b,,\r\n"},
        ConvertCase{"LineFeedSeparatorIsStoredAsCrLf", "21\n", "abc\n", '\n',
                    "ab\r\nc\r\n\r\n\r\n"},
        ConvertCase{"TabPassesIntoSpss", "3\n", "a\tb\n", '\t', "a\tb\t\t\r\n"},
        // Separators are never squeezed out with a field's spaces and full stops.
        ConvertCase{"SpaceSeparatorIsKept", "213\n", "AB 1.5\n", ' ', "AB  15  \r\n"},
        ConvertCase{"FullStopSeparatorIsKept", "213\n", "AB 1.5\n", '.', "AB..15..\r\n"},
        ConvertCase{"ShiftJisUnchanged", "4\n", "\x93\xfa\x96\x7b\n", ',',
                    "\x93\xfa\x96\x7b,,\r\n"},
        ConvertCase{"CtrlZEndsTheData", "2\n",
                    "ab\ncd\x1a"
                    "ef\n",
                    ',', "ab,,\r\ncd,,\r\n"},
        ConvertCase{"EmptyDefinitionGivesARowPerByte", "", "ab\n", ',', "\r\n\r\n\r\n"},
        ConvertCase{"DefinitionStartingWithNul",
                    "\0"
                    "12\n"s,
                    "ab", ',', "\r\n\r\n"},
        ConvertCase{"DefinitionStartingWithCtrlZ",
                    "\x1a"
                    "12\n",
                    "ab", ',', "\r\n\r\n"},
        ConvertCase{"NulEndsTheDefinitionLine",
                    "1\0"
                    "1\n"s,
                    "ab\n", ',', "a,\r\n\r\n,\r\n"},
        ConvertCase{"TwoHundredFiftyFourDigitsAndLf", k254Ones + "\n", std::string(254, 'a') + "\n",
                    ',', Repeat("a,", 254) + ",\r\n"},
        ConvertCase{"TwoHundredFiftyFiveDigitsAndLf", k255Ones + "\n", std::string(255, 'a') + "\n",
                    ',', Repeat("a,", 255) + "\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The LF counts as a fifth field, of width 0 like the digit 0 before it. A line of 300 digits is
// cut to 255 fields.
TEST(FieldLayoutTest, OneFieldPerByteUpToTheNul) {
  const FieldLayout layout = FieldLayout::FromDefinitionLine("3205\n");
  ASSERT_EQ(layout.count, 5u);
  EXPECT_EQ(std::vector<int>(layout.widths.begin(), layout.widths.begin() + 5),
            (std::vector<int>{3, 2, 0, 5, 0}));
  EXPECT_EQ(FieldLayout::FromDefinitionLine("").count, 0u);
  EXPECT_EQ(FieldLayout::FromDefinitionLine(std::string(300, '9').c_str()).count, 255u);
}

TEST(ConversionMethodTest, FoundByExactTextWithTheirSeparators) {
  const ConversionMethod* csv = FindConversionMethod("sas->csv");
  const ConversionMethod* spss = FindConversionMethod("sas->spss");
  ASSERT_TRUE(csv && spss);
  EXPECT_EQ(csv->separator, ',');
  EXPECT_EQ(spss->separator, '\t');
  // Other case, a trailing space or a mere beginning of a name must not match.
  for (const char* text : {"", "SAS->CSV", "sas->csv ", "sas"}) {
    EXPECT_EQ(FindConversionMethod(text), nullptr) << text;
  }
}

TEST(ConvertStatusTest, ReadErrorInEitherInputIsReported) {
  // /proc/self/mem opens as a regular file and reading it at offset 0 fails with EIO.
  TempDir dir;
  const std::string data = dir.Write("data.dat", "ab\n");
  const std::string definition = dir.Write("layout.def", "2\n");
  const int descriptors = OpenDescriptorCount();
  EXPECT_EQ(ConvertPaths("/proc/self/mem", definition, dir.PathOf("a"), ',').status,
            kConvertReadFailed);
  const auto run = ConvertPaths(data, "/proc/self/mem", dir.PathOf("b"), ',');
  EXPECT_EQ(run.status, kConvertReadFailed);
  // With no fields, a row consumes one byte of data, so the three bytes of "ab\n" give three bare
  // line ends. The conversion still runs to its end, and only the status tells of the failed read.
  EXPECT_EQ(run.output, "\r\n\r\n\r\n");  // the definition read as empty
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(ConvertStatusTest, WriteErrorIsReportedByStatusOrByFlush) {
  // Every write to /dev/full fails with ENOSPC.
  TempDir dir;
  const std::string definition = dir.Write("layout.def", "9\n");
  // A row takes ten bytes here, nine for the field and one in the LF's place, and writes thirteen.
  // Two buffers of data therefore overfill the output buffer and force a write during the
  // conversion.
  const std::string large = dir.Write("large.dat", std::string(2 * TextStream::kBufferSize, 'x'));
  const std::string small = dir.Write("small.dat", "ab\n");
  const int descriptors = OpenDescriptorCount();

  const auto overflowed = ConvertPaths(large, definition, "/dev/full", ',');
  EXPECT_EQ(overflowed.status, kConvertWriteFailed);
  EXPECT_FALSE(overflowed.flushed);

  const auto buffered = ConvertPaths(small, definition, "/dev/full", ',');
  // The short row stays in the output buffer, so the failure first shows at the flush; a caller
  // that looked at the status alone would miss it.
  EXPECT_EQ(buffered.status, kConvertSucceeded);  // nothing written yet
  EXPECT_FALSE(buffered.flushed);
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(ConvertStatusTest, FullDiskOnARegularFile) {
  // A tiny tmpfs in a private mount namespace of a child process is a real full disk.
  TempDir dir;
  const std::string data = dir.Write("data.dat", std::string(4 * TextStream::kBufferSize, 'x'));
  const std::string definition = dir.Write("layout.def", "9\n");
  const std::string mountPoint = dir.PathOf("disk");
  ASSERT_EQ(::mkdir(mountPoint.c_str(), 0700), 0);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child must leave through _exit on every path: returning or throwing would run the parent's
  // remaining tests a second time and remove the directory the parent still uses.
  if (child == 0) {
    // The new namespace may still share mount events with the old one, so the tree is made private
    // before the tmpfs is mounted; otherwise the mount could appear outside the child. Exit code
    // 77 stands for a refused step, usually for want of privileges, and becomes a skip in the
    // parent.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=16k") != 0) {
      ::_exit(77);
    }
    try {
      const auto run = ConvertPaths(data, definition, mountPoint + "/out.csv", ',');
      ::_exit(run.status == kConvertWriteFailed && !run.flushed ? 0 : 1);
    } catch (...) {
      ::_exit(2);
    }
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit code, so this comes before the code is read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a private tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the full disk was not reported";
}

// A data file that another program cuts short or extends while it is converted: cut short is a
// failed read (what was to come is lost), extended is converted to where its reading ends.
class ResizingWatcher : public TextStream::Watcher {
 public:
  ResizingWatcher(std::string path, std::uint64_t at, std::int64_t newSize)
      : path_(std::move(path)), at_(at), newSize_(newSize) {}
  // Acts once, at the first call that reports at least at_ bytes read. Without done_ the file
  // would grow again at later calls. It returns true in any case, so the watcher itself does not
  // stop the conversion.
  bool GoOn(std::uint64_t bytesRead) override {
    if (!done_ && bytesRead >= at_) {
      done_ = true;
      if (newSize_ >= 0) {
        EXPECT_EQ(::truncate(path_.c_str(), newSize_), 0);
      } else {
        test::WriteFileBytes(path_, test::ReadFileBytes(path_) + "CD 2.0\r\n");
      }
    }
    return true;
  }

 private:
  std::string path_;
  std::uint64_t at_;
  std::int64_t newSize_;  // -1: grows by a record
  bool done_ = false;
};

TEST(ChangingDataTest, ADataFileCutShortIsAReadFailureAndOneThatGrowsIsConverted) {
  constexpr std::uint64_t kMiB = 1 << 20;
  std::string records;
  while (records.size() < 20 * kMiB) records += "AB 1.5\r\n";
  // The two cuts after 5 MB differ in where the new end lies: 1 MB is behind what has been read,
  // 12 MB still ahead of it. The cut by a byte removes just the last LF, a loss that the row's
  // text would not show, so the status has to.
  const struct {
    const char* name;
    std::uint64_t at;
    std::int64_t newSize;
    ConvertStatus status;
  } cases[] = {
      {"emptied at the start", 0, 0, kConvertReadFailed},
      {"cut to 1 MB after 5 MB", 5 * kMiB, 1 * kMiB, kConvertReadFailed},
      {"cut to 12 MB after 5 MB", 5 * kMiB, 12 * kMiB, kConvertReadFailed},
      {"cut by a byte near the end", 19 * kMiB, static_cast<std::int64_t>(records.size()) - 1,
       kConvertReadFailed},
      {"grown by a record", 5 * kMiB, -1, kConvertSucceeded},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new directory and data file for each case, since the watcher changes the file.
    TempDir dir;
    const std::string path = dir.Write("data.dat", records);
    const auto data = TextStream::OpenRead(path);
    const auto definition = TextStream::OpenRead(dir.Write("layout.def", "213\n"));
    const auto output = TextStream::OpenWrite(dir.PathOf("out.csv"));
    ASSERT_TRUE(data && definition && output);
    ResizingWatcher watcher(path, c.at, c.newSize);
    // The stream gets a bare pointer, so the watcher must outlive the conversion, and it must be
    // attached before the first read for the case that starts at 0.
    data->Watch(&watcher);
    EXPECT_EQ(ConvertRecords(*data, *output, *definition, ','), c.status);
  }
}

}  // namespace
}  // namespace kolvarin

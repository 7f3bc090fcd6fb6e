/*
 * Checks a buffered byte stream from outside: most tests put exact bytes in a temporary folder,
 * run them through the stream and compare what comes out or what reaches the disk. Reading drops
 * CRs and ends at Ctrl-Z, while writing only turns LF into CR LF, so the two directions are not
 * mirror images. Many inputs are sized from the buffer so that the interesting byte falls on its
 * edge. Later tests cover opening, file identity, closing and system errors, some by counting open
 * descriptors before and after. Tests that need a device node or an immutable file skip themselves
 * where neither can be made.
 */
#include "TextStream.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ReadRules.h"
#include "SettableSwitches.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using test::OpenDescriptorCount;
using test::ReadFileBytes;
using test::TempDir;
using namespace std::string_literals;

// The byte stays an int until it has been compared with the end marker, so a 0xff in the data is
// not mistaken for the end; the HighBytesUnchanged case depends on that.
std::string ReadAllByGetChar(TextStream& stream) {
  std::string text;
  for (int byte = stream.GetChar(); byte != TextStream::kEndOfData; byte = stream.GetChar()) {
    text += static_cast<char>(byte);
  }
  return text;
}

struct ReadCase {
  // Becomes the last part of the test's name, so it must be unique within its list and made of
  // letters and digits.
  const char* name;
  std::string file;
  std::string delivered;
};

// GoogleTest finds this overload by the argument's type and prints the short name instead of the
// contents, which in some cases are longer than a whole buffer.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }

class ReadRulesTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadRulesTest, DeliversTheFileUnderTheTextRules) {
  const ReadCase& c = GetParam();
  TempDir dir;
  const auto stream = TextStream::OpenRead(dir.Write("in", c.file));
  ASSERT_TRUE(stream);
  EXPECT_EQ(ReadAllByGetChar(*stream), c.delivered);
  EXPECT_TRUE(stream->AtEnd());
  // The end of the data and a read error both stop the loop above, so the error flag is checked
  // separately.
  EXPECT_FALSE(stream->ReadFailed());
}

// Blocks this large are what keeps the system calls few.
static_assert(TextStream::kBufferSize >= 64 * 1024);
// Exactly one buffer of data. Without its first byte it is one short, so whatever follows lands in
// the buffer's last place.
const std::string kBlock(TextStream::kBufferSize, 'x');

// A hex escape takes every hex digit after it, so "\x1a" is kept apart from a following "cd" or
// "abc". Literals with a NUL inside need the s suffix, or they would end there. In
// CrLfAcrossTheBufferEdge the CR is the last byte of the first buffer and its LF the first byte of
// the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRulesTest,
    ::testing::Values(
        ReadCase{"CrLfReadsAsLf", "ab\r\ncd\r\n", "ab\ncd\n"},
        ReadCase{"LoneCrDisappears", "a\rb\r", "ab"}, ReadCase{"OnlyCrs", "\r\r\r", ""},
        ReadCase{"CtrlZEndsTheData", "ab\x1a"s + "cd\n", "ab"},
        ReadCase{"CtrlZFirst", "\x1a"s + "abc", ""}, ReadCase{"EmptyFile", "", ""},
        ReadCase{"NulIsData", "a\0b\n"s, "a\0b\n"s},
        ReadCase{"HighBytesUnchanged", "\x93\xfa\x96\x7b\xff\x80", "\x93\xfa\x96\x7b\xff\x80"},
        ReadCase{"CrsFillAWholeBuffer", std::string(TextStream::kBufferSize * 2, '\r') + "z", "z"},
        ReadCase{"CrLfAcrossTheBufferEdge", kBlock.substr(1) + "\r\ny", kBlock.substr(1) + "\ny"},
        ReadCase{"CtrlZInTheSecondBuffer", kBlock + "ab\x1a" + "cd", kBlock + "ab"}),
    [](const auto& info) { return std::string(info.param.name); });

// The reading rules with a CR, a CR pair and a Ctrl-Z at every offset across several of the
// vector path's 16-byte steps, through the vector path and through the plain one, forced, so that
// both are pinned.
TEST(ReadRulesOffsetTest, CrAndCtrlZAtEveryOffsetOnBothPaths) {
  // Six steps of 16 bytes and a tail of 4. The offsets stop at 64, so a pair ends at 65 at the
  // latest and the last byte, 99, is always free for the CR placed after Ctrl-Z.
  constexpr std::size_t kSize = 100;
  std::string plain(kSize, ' ');
  // The letters repeat every 26 bytes, not every 16, so a block copied to the wrong step shows up
  // in the comparison.
  for (std::size_t i = 0; i < kSize; ++i) plain[i] = static_cast<char>('a' + i % 26);
  // As a stream holds them: room past both ends for what vector code reads and writes.
  const auto apply = [](const std::string& raw, bool& ended) {
    std::vector<char> from(raw.size() + 64), to(raw.size() + 64);
    std::copy(raw.begin(), raw.end(), from.begin());
    // Cleared before each call, so that a true left by the previous one cannot pass for this one's
    // answer.
    ended = false;
    // The returned count sets the string's length, so bytes written beyond it do not enter the
    // comparison.
    return std::string(to.data(), ApplyReadRules(from.data(), raw.size(), to.data(), ended));
  };
  for (const bool plainRules : {false, true}) {
    const test::Switches switches(ConverterPath::kWholeRecords, 0, plainRules);
    for (std::size_t at = 0; at <= 64; ++at) {
      SCOPED_TRACE(std::string(plainRules ? "plain" : "vector") + " rules, offset " +
                   std::to_string(at));
      bool ended = false;
      std::string raw = plain;
      raw[at] = '\r';
      std::string kept = plain;
      kept.erase(at, 1);
      EXPECT_EQ(apply(raw, ended), kept);
      EXPECT_FALSE(ended);

      raw = plain;
      // At offset 15 the pair straddles two steps: bytes 15 and 16 both go, and byte 17 must close
      // up to place 15.
      raw.replace(at, 2, "\r\r");
      kept = plain;
      kept.erase(at, 2);
      EXPECT_EQ(apply(raw, ended), kept);

      raw = plain;
      raw[at] = '\x1a';
      raw[kSize - 1] = '\r';  // after the end of the data: never looked at
      EXPECT_EQ(apply(raw, ended), plain.substr(0, at));
      EXPECT_TRUE(ended);

      // The CR just before the end must still be dropped. With at = 16 it is byte 15, the last of
      // its step, and Ctrl-Z opens the next; 15 bytes remain.
      if (at > 0) {
        raw = plain;
        raw[at - 1] = '\r';
        raw[at] = '\x1a';
        EXPECT_EQ(apply(raw, ended), plain.substr(0, at - 1));
        EXPECT_TRUE(ended);
      }
    }
  }
}

// Keeps every count it is told and answers true each time, so the reading runs to the end of the
// file.
class RecordingWatcher : public TextStream::Watcher {
 public:
  bool GoOn(std::uint64_t bytesRead) override {
    reports.push_back(bytesRead);
    return true;
  }
  std::vector<std::uint64_t> reports;
};

TEST(ProgressTest, WatcherHearsAtEveryIntervalAndAtTheEnd) {
  TempDir dir;
  std::string data;
  while (data.size() < (1u << 20)) data += "AB 1.5\r\n";
  const auto stream = TextStream::OpenRead(dir.Write("data.dat", data));
  ASSERT_TRUE(stream);
  RecordingWatcher watcher;
  stream->Watch(&watcher);
  while (stream->GetChar() != TextStream::kEndOfData) {
  }
  // With a buffer of 64 KiB, the 1 MiB of data gives at least 16 reports.
  ASSERT_GE(watcher.reports.size(), data.size() / TextStream::kBufferSize);
  EXPECT_TRUE(std::is_sorted(watcher.reports.begin(), watcher.reports.end()));
  // Reports count bytes of the file, not bytes delivered: each 8-byte line yields only 7
  // characters, yet the last report equals the full size.
  EXPECT_EQ(watcher.reports.back(), data.size());
  for (std::size_t i = 1; i < watcher.reports.size(); ++i) {
    EXPECT_LE(watcher.reports[i] - watcher.reports[i - 1], TextStream::kBufferSize);
  }
}

TEST(GetStringTest, StopsAfterLineFeedAndAtTheEnd) {
  TempDir dir;
  const auto stream = TextStream::OpenRead(dir.Write("in", "ab\ncd"));
  ASSERT_TRUE(stream);
  char buffer[8];
  // A size of 4 leaves room for three bytes and the NUL. The count leaves the NUL out, so the
  // comparison below takes one byte more to check it.
  ASSERT_EQ(stream->GetString(buffer, 4), 3);
  EXPECT_EQ(std::string(buffer, 4), "ab\n\0"s);
  EXPECT_FALSE(stream->AtEnd());
  ASSERT_EQ(stream->GetString(buffer, 4), 2);
  EXPECT_EQ(std::string(buffer, 3), "cd\0"s);
  EXPECT_TRUE(stream->AtEnd());

  // Eight characters fill the buffer exactly, so the comparison below shows that a call with
  // nothing left to deliver changes no byte of it.
  std::string before = "sentinel";
  std::copy(before.begin(), before.end(), buffer);
  EXPECT_EQ(stream->GetString(buffer, 4), TextStream::kNoString);
  EXPECT_EQ(std::string(buffer, 8), before);
}

TEST(GetStringTest, CountsNulBytesAndSpansBuffers) {
  TempDir dir;
  // Starting at offset 4 and two buffers and one byte long, this line crosses two buffer edges
  // before its LF.
  const std::string longLine = kBlock + kBlock + "\n";
  const auto stream = TextStream::OpenRead(dir.Write("in", "a\0b\n"s + longLine));
  ASSERT_TRUE(stream);
  char buffer[2 * TextStream::kBufferSize + 8];
  ASSERT_EQ(stream->GetString(buffer, 5), 4);
  EXPECT_EQ(std::string(buffer, 5), "a\0b\n\0"s);
  ASSERT_EQ(stream->GetString(buffer, sizeof buffer), static_cast<int>(longLine.size()));
  EXPECT_EQ(std::string(buffer, longLine.size()), longLine);
}

// A size of one has room for the NUL alone. The result is then an empty string with count 0, not
// kNoString, even on an empty file, and the next byte stays unread.
TEST(GetStringTest, SizeOneTakesNothingEvenAtTheEnd) {
  TempDir dir;
  for (const std::string file : {"q", ""}) {
    const auto stream = TextStream::OpenRead(dir.Write("in", file));
    ASSERT_TRUE(stream);
    char buffer[2] = {'x', 'x'};
    EXPECT_EQ(stream->GetString(buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(ReadAllByGetChar(*stream), file);
  }
}

TEST(AtEndTest, LooksAheadWithoutConsuming) {
  TempDir dir;
  // AtEnd has to pass over three CRs to find the 'a', and must leave it for GetChar. After it
  // comes Ctrl-Z, so the 'b' is never delivered.
  const auto stream = TextStream::OpenRead(dir.Write("in",
                                                     "\r\r\ra\x1a"
                                                     "b"));
  ASSERT_TRUE(stream);
  EXPECT_FALSE(stream->AtEnd());
  EXPECT_FALSE(stream->AtEnd());
  EXPECT_EQ(stream->GetChar(), 'a');
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(stream->GetChar(), TextStream::kEndOfData);
}

struct WriteCase {
  const char* name;
  std::string put;
  std::string stored;
};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.name; }

class WriteRulesTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WriteRulesTest, StoresLfAsCrLfAndNothingElseChanges) {
  const WriteCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.PathOf("out");
  {
    const auto stream = TextStream::OpenWrite(path);
    ASSERT_TRUE(stream);
    for (const char byte : c.put) stream->PutChar(byte);
    // Closing sends out what is still buffered, so the file can be compared afterwards.
    stream->Close();
  }
  EXPECT_EQ(ReadFileBytes(path), c.stored);
}

// At the buffer edge one LF becomes two bytes: the CR takes the last free place and the LF goes
// into the next buffer. CR and Ctrl-Z, special when read, are stored as they are.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteRulesTest,
    ::testing::Values(WriteCase{"LineFeed", "a\nb", "a\r\nb"},
                      WriteCase{"CrAndNulUnchanged", "\r\0\x1a\xff"s, "\r\0\x1a\xff"s},
                      WriteCase{"TwoLineFeeds", "\n\n", "\r\n\r\n"}, WriteCase{"Nothing", "", ""},
                      WriteCase{"LineFeedAtTheBufferEdge", kBlock.substr(1) + "\n" + kBlock,
                                kBlock.substr(1) + "\r\n" + kBlock}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriteBufferTest, OutputReachesTheFileWhenTheBufferOverflowsOrOnFlush) {
  TempDir dir;
  const std::string path = dir.PathOf("out");
  const auto stream = TextStream::OpenWrite(path);
  ASSERT_TRUE(stream);
  for (const char byte : kBlock) stream->PutChar(byte);
  // A full buffer is not yet written. Only the next byte, which no longer fits, pushes the block
  // out, and that byte then waits for the flush.
  EXPECT_EQ(ReadFileBytes(path).size(), 0u);
  stream->PutChar('y');
  EXPECT_EQ(ReadFileBytes(path), kBlock);
  EXPECT_TRUE(stream->Flush());
  EXPECT_EQ(ReadFileBytes(path), kBlock + "y");
  stream->Close();
  stream->Close();
  EXPECT_EQ(ReadFileBytes(path), kBlock + "y");
}

TEST(OpenTest, FailuresReturnNoStreamAndLeaveNothingOpen) {
  TempDir dir;
  const int descriptors = OpenDescriptorCount();
  const std::string missingFolder = dir.PathOf("missing/file");
  for (const std::string& path : {""s, dir.PathOf("missing"), missingFolder, dir.path(),
                                  dir.path() + "/", dir.PathOf("a\0b"s)}) {
    EXPECT_FALSE(TextStream::OpenRead(path)) << path;
  }
  // The plain missing name is left out here, because opening it for writing would create the file.
  for (const std::string& path : {""s, missingFolder, dir.path()}) {
    EXPECT_FALSE(TextStream::OpenWrite(path)) << path;
  }
  EXPECT_FALSE(std::filesystem::exists(missingFolder));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

// A device node whose driver is missing refuses to open with ENXIO, the error a FIFO without a
// reader gives a writer that is not to wait: for reading and for writing without a stop, that is
// a plain failure.
TEST(OpenTest, ADeviceWithoutItsDriverIsAFailedOpen) {
  TempDir dir;
  const std::string device = dir.PathOf("no-driver");
  // Major 240 is kept for local use, and nothing here registers it.
  if (::mknod(device.c_str(), S_IFCHR | 0600, makedev(240, 0)) != 0) {
    GTEST_SKIP() << "no device node can be made here";
  }
  const int descriptors = OpenDescriptorCount();
  EXPECT_FALSE(TextStream::OpenRead(device));
  EXPECT_FALSE(TextStream::OpenWrite(device));
  // Already set, so an open that waits for a reader until told to stop has no reason to go on
  // waiting.
  const std::atomic<bool> stop{true};
  EXPECT_FALSE(TextStream::OpenWrite(device, &stop));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
}

TEST(OpenTest, WriteFailsOnAnImmutableFileAndLeavesIt) {
  TempDir dir;
  const std::string path = dir.Write("locked", "keep");
  if (std::system(("chattr +i '" + path + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not available on this file system or for this user";
  }
  // An expectation that does not end the test, so the attribute is taken off again below even when
  // it fails.
  EXPECT_FALSE(TextStream::OpenWrite(path));
  std::system(("chattr -i '" + path + "'").c_str());
  EXPECT_EQ(ReadFileBytes(path), "keep");
}

TEST(OpenTest, WriteEmptiesAnExistingFileAtOnce) {
  TempDir dir;
  const std::string path = dir.Write("old", "old contents");
  const auto stream = TextStream::OpenWrite(path);
  ASSERT_TRUE(stream);
  // The stream is still open and has been given nothing, so it is the open itself that empties the
  // file.
  EXPECT_EQ(ReadFileBytes(path), "");
}

TEST(OpenTest, NewFileGetsTheOrdinaryModeLessTheUmask) {
  TempDir dir;
  // The umask belongs to the whole process, so it is put back right after the open. 0666 without
  // the bits of 027 gives 0640.
  const mode_t previous = ::umask(027);
  const std::string path = dir.PathOf("new");
  EXPECT_TRUE(TextStream::OpenWrite(path));
  ::umask(previous);
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(IdentityTest, RecognisesItsFileUnderEverySpelling) {
  TempDir dir;
  const std::string path = dir.Write("data.dat", "abc");
  // The same contents as the first file, so comparing bytes could not tell the two apart.
  const std::string other = dir.Write("other.dat", "abc");
  std::filesystem::create_symlink(path, dir.PathOf("link"));
  std::filesystem::create_hard_link(path, dir.PathOf("hard"));
  const auto stream = TextStream::OpenRead(path);
  ASSERT_TRUE(stream);
  for (const std::string& same : {path, dir.path() + "/./data.dat", dir.path() + "//data.dat",
                                  dir.PathOf("link"), dir.PathOf("hard")}) {
    EXPECT_TRUE(stream->IsSameFileAs(same)) << same;
  }
  for (const std::string& different : {other, dir.PathOf("missing"), ""s, dir.path()}) {
    EXPECT_FALSE(stream->IsSameFileAs(different)) << different;
  }
  stream->Close();
  EXPECT_FALSE(stream->IsSameFileAs(path));
}

TEST(CloseTest, ReleasesTheFileOnceAndTheDestructorClosesTheRest) {
  TempDir dir;
  const int descriptors = OpenDescriptorCount();
  {
    auto reader = TextStream::OpenRead(dir.Write("in", "abc"));
    auto writer = TextStream::OpenWrite(dir.PathOf("out"));
    ASSERT_TRUE(reader && writer);
    EXPECT_EQ(OpenDescriptorCount(), descriptors + 2);
    reader->Close();
    reader->Close();
    // The second Close must not release anything more: the writer's descriptor is the one still
    // counted.
    EXPECT_EQ(OpenDescriptorCount(), descriptors + 1);
    EXPECT_TRUE(reader->AtEnd());
    // Left in the buffer on purpose; the destructor has to write it as well as close the file.
    writer->PutChar('z');
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(ReadFileBytes(dir.PathOf("out")), "z");
}

TEST(FaultTest, ReadErrorEndsTheDataAndIsRemembered) {
  // /proc/self/mem is a regular file whose offset 0 is unmapped: reading there fails with EIO.
  const auto stream = TextStream::OpenRead("/proc/self/mem");
  // The open succeeds; the error comes with the first read, which AtEnd causes. To the caller it
  // looks like an empty file until ReadFailed is asked.
  ASSERT_TRUE(stream);
  EXPECT_TRUE(stream->AtEnd());
  EXPECT_EQ(stream->GetChar(), TextStream::kEndOfData);
  char buffer[4];
  EXPECT_EQ(stream->GetString(buffer, 4), TextStream::kNoString);
  EXPECT_TRUE(stream->ReadFailed());
}

TEST(FaultTest, WriteErrorIsRememberedAndFlushSaysSo) {
  // Every write to /dev/full fails with ENOSPC.
  const auto small = TextStream::OpenWrite("/dev/full");
  ASSERT_TRUE(small);
  small->PutChar('a');
  EXPECT_FALSE(small->WriteFailed());  // still buffered
  EXPECT_FALSE(small->Flush());
  EXPECT_TRUE(small->WriteFailed());

  const auto large = TextStream::OpenWrite("/dev/full");
  ASSERT_TRUE(large);
  // Each LF is stored as two bytes, so this makes twice what the buffer holds and forces a write
  // without any Flush. The later Flush must still report that failure.
  for (std::size_t i = 0; i < TextStream::kBufferSize; ++i) large->PutChar('\n');
  EXPECT_TRUE(large->WriteFailed());
  EXPECT_FALSE(large->Flush());
}

}  // namespace
}  // namespace kolvarin

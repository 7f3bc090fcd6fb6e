// What only Windows can get wrong: text-mode translation, file names beyond the ANSI code page,
// other spellings of one file, sharing, and replacing a file that is open.
#include <windows.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "ConvertRecords.h"
#include "SafeOutput.h"
#include "TempDir.h"
#include "TextStream.h"

namespace kolvarin {
namespace {

using testing::Backslashed;
using testing::ReadFileBytes;
using testing::TempDir;

TEST(WindowsFilesTest, ReadingAndWritingFollowOurRulesNotTheRuntimes) {
  TempDir dir;
  // The literal is split after the 0x1A because a hex escape takes in every hex digit that follows
  // it, and "after" begins with two.
  const auto in = TextStream::OpenRead(dir.Write("in.dat",
                                                 "a\r\nb\rc\x1a"
                                                 "after"));
  ASSERT_TRUE(in);
  std::string delivered;
  // The result stays an int until it has been compared with kEndOfData, and only then becomes a
  // char.
  for (int c; (c = in->GetChar()) != TextStream::kEndOfData;) delivered += static_cast<char>(c);
  // The CR LF pair arrives as one newline, the lone CR before 'c' is dropped, and 0x1A ends the
  // data, so "after" is never delivered.
  EXPECT_EQ(delivered, "a\nbc");

  const std::string outPath = dir.PathOf("out.dat");
  {
    // The inner scope ends the writer's life before the file is read back.
    const auto out = TextStream::OpenWrite(outPath);
    ASSERT_TRUE(out);
    for (char c : std::string("x\ny\r\x1a")) out->PutChar(c);
  }
  // On writing only the newline changes, gaining a CR before it; a CR or 0x1A given by the caller
  // goes out as it is.
  EXPECT_EQ(ReadFileBytes(outPath), "x\r\ny\r\x1a");
}

TEST(WindowsFilesTest, JapaneseNamesAreReadAndWritten) {
  TempDir dir;
  const auto data = TextStream::OpenRead(dir.Write("調査データ.dat", "AB 1.5\n"));
  const auto definition = TextStream::OpenRead(dir.Write("定義.def", "213\n"));
  ASSERT_TRUE(data && definition);
  const std::string outPath = dir.PathOf("結果.csv");
  const auto output = SafeOutput::Open(outPath);
  ASSERT_TRUE(output);
  EXPECT_EQ(ConvertRecords(*data, output->Stream(), *definition, ','), kConvertSucceeded);
  EXPECT_TRUE(output->Commit());
  output->Close();
  EXPECT_EQ(ReadFileBytes(outPath), "AB,,15,,\r\n");
}

TEST(WindowsFilesTest, OneFileUnderEverySpelling) {
  TempDir dir;
  const std::string path = dir.Write("Data.dat", "x");
  const auto stream = TextStream::OpenRead(path);
  ASSERT_TRUE(stream);
  std::string upper = path;
  // The cast keeps toupper defined for path bytes above 127, which are negative where char is
  // signed.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ::SetCurrentDirectoryW(testing::Native(dir.path()).c_str());
  // The last two names are relative and reach the file only because the current directory is now
  // the temporary one.
  for (const std::string& same :
       {path, Backslashed(path), upper, std::string("data.dat"), std::string(".\\DATA.DAT")}) {
    EXPECT_TRUE(stream->IsSameFileAs(same)) << same;
  }
  // This file has the same content, "x", so equal bytes must not count as being the same file. The
  // directory is then left, since Windows won't remove a process's current directory.
  EXPECT_FALSE(stream->IsSameFileAs(dir.Write("other.dat", "x")));
  ::SetCurrentDirectoryW(testing::Native(dir.path()).parent_path().c_str());
}

TEST(WindowsFilesTest, OthersMayReadWhileWeWrite) {
  TempDir dir;
  const std::string path = dir.PathOf("out.csv");
  const auto output = TextStream::OpenWrite(path);
  ASSERT_TRUE(output);
  output->PutChar('z');
  // The flush hands 'z' to the system while the writer stays open, so that a second handle can see
  // it.
  ASSERT_TRUE(output->Flush());
  std::ifstream reader(testing::Native(path), std::ios::binary);
  EXPECT_TRUE(reader.is_open());
  EXPECT_EQ(reader.get(), 'z');
}

TEST(WindowsFilesTest, AnOpenOutputIsReplacedOnlyWhenCommitted) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", "old");
  {
    const auto output = SafeOutput::Open(path);
    ASSERT_TRUE(output && output->ReplacesByRename());
    output->Stream().PutChar('n');
    output->Discard();
  }
  EXPECT_EQ(ReadFileBytes(path), "old");
  // A discarded output leaves no temporary file beside the old one.
  EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"out.csv"});

  const auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output);
  for (char c : std::string("new\n")) output->Stream().PutChar(c);
  EXPECT_TRUE(output->Commit());  // the temporary file is still open here
  // The new content is already under the final name before Close is called.
  EXPECT_EQ(ReadFileBytes(path), "new\r\n");
  output->Close();
  EXPECT_EQ(testing::FolderEntries(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(WindowsFilesTest, ReadOnlyOutputIsRefused) {
  TempDir dir;
  const std::string path = dir.Write("locked.csv", "old");
  ASSERT_TRUE(::SetFileAttributesW(testing::Native(path).c_str(), FILE_ATTRIBUTE_READONLY));
  // Append mode tests for write access without truncating, so "old" survives even where the open
  // succeeds.
  if (std::ofstream(testing::Native(path), std::ios::app)) {
    ::SetFileAttributesW(testing::Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "the read-only attribute is not enforced here (wine run by the superuser)";
  }
  EXPECT_FALSE(SafeOutput::Open(path));
  ::SetFileAttributesW(testing::Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  // The attribute is cleared first because Windows refuses to delete a read-only file.
  EXPECT_EQ(ReadFileBytes(path), "old");
}

}  // namespace
}  // namespace kolvarin

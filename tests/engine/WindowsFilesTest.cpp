// What only Windows can get wrong: text-mode translation, file names beyond the ANSI code page,
// other spellings of one file, sharing, and replacing a file that is open.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertRecords.h"
#include "InjectedFaults.h"
#include "SafeOutput.h"
#include "TempDir.h"
#include "TextStream.h"
#include "WideText.h"

namespace kolvarin {
namespace {

using platform::faults::Call;
using test::Backslashed;
using test::FolderEntries;
using test::Native;
using Names = std::vector<std::string>;
using test::ReadFileBytes;
using test::TempDir;

TEST(WindowsFilesTest, ReadingAndWritingFollowOurRulesNotTheRuntimes) {
  TempDir dir;
  const auto in = TextStream::OpenRead(dir.Write("in.dat",
                                                 "a\r\nb\rc\x1a"
                                                 "after"));
  ASSERT_TRUE(in);
  std::string delivered;
  for (int c; (c = in->GetChar()) != TextStream::kEndOfData;) delivered += static_cast<char>(c);
  EXPECT_EQ(delivered, "a\nbc");

  const std::string outPath = dir.PathOf("out.dat");
  {
    const auto out = TextStream::OpenWrite(outPath);
    ASSERT_TRUE(out);
    for (char c : std::string("x\ny\r\x1a")) out->PutChar(c);
  }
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
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ::SetCurrentDirectoryW(test::Native(dir.path()).c_str());
  for (const std::string& same :
       {path, Backslashed(path), upper, std::string("data.dat"), std::string(".\\DATA.DAT")}) {
    EXPECT_TRUE(stream->IsSameFileAs(same)) << same;
  }
  EXPECT_FALSE(stream->IsSameFileAs(dir.Write("other.dat", "x")));
  ::SetCurrentDirectoryW(test::Native(dir.path()).parent_path().c_str());
}

// Only Windows has share modes; elsewhere no open can be exclusive.
TEST(WindowsFilesTest, OpensAreNotExclusive) {
  TempDir dir;
  const std::string path = dir.Write("shared", "abc");
  const auto reader = TextStream::OpenRead(path);
  const auto writer = TextStream::OpenWrite(path);
  const auto secondReader = TextStream::OpenRead(path);
  EXPECT_TRUE(reader && writer && secondReader);
}

TEST(WindowsFilesTest, OthersMayReadWhileWeWrite) {
  TempDir dir;
  const std::string path = dir.PathOf("out.csv");
  const auto output = TextStream::OpenWrite(path);
  ASSERT_TRUE(output);
  output->PutChar('z');
  ASSERT_TRUE(output->Flush());
  std::ifstream reader(test::Native(path), std::ios::binary);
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
  EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.csv"});

  const auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output);
  for (char c : std::string("new\n")) output->Stream().PutChar(c);
  EXPECT_TRUE(output->Commit());  // the temporary file is still open here
  EXPECT_EQ(ReadFileBytes(path), "new\r\n");
  output->Close();
  EXPECT_EQ(test::FolderEntries(dir.path()), std::vector<std::string>{"out.csv"});
}

TEST(WindowsFilesTest, AFileSwappedInWhileConvertingIsLeftAsItIs) {
  // Another program's file, or a link to it, put under the output's name after the conversion
  // began: nothing is renamed over it, and the conversion fails.
  TempDir dir;
  const std::string path = dir.Write("out.csv", "old");
  const std::string theirs = dir.Write("theirs.csv", "theirs");
  const auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output && output->ReplacesByRename());
  for (char c : std::string("new\n")) output->Stream().PutChar(c);
  ASSERT_TRUE(::MoveFileExW(platform::Utf16(theirs).c_str(), platform::Utf16(path).c_str(),
                            MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(output->Commit());
  output->Close();
  EXPECT_EQ(ReadFileBytes(path), "theirs");
  EXPECT_EQ(FolderEntries(dir.path()), Names{"out.csv"});
}

TEST(WindowsFilesTest, ReadOnlyOutputIsRefused) {
  TempDir dir;
  const std::string path = dir.Write("locked.csv", "old");
  ASSERT_TRUE(::SetFileAttributesW(test::Native(path).c_str(), FILE_ATTRIBUTE_READONLY));
  if (std::ofstream(test::Native(path), std::ios::app)) {
    ::SetFileAttributesW(test::Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    GTEST_SKIP() << "the read-only attribute is not enforced here (wine run by the superuser)";
  }
  EXPECT_FALSE(SafeOutput::Open(path));
  ::SetFileAttributesW(test::Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(ReadFileBytes(path), "old");
}

// Another program's handle on a file, as a spreadsheet program holds the file it shows.
class HeldByAnother {
 public:
  HeldByAnother(const std::string& path, DWORD access, DWORD sharing)
      : handle_(::CreateFileW(Native(path).c_str(), access, sharing, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldByAnother() {
    if (held()) ::CloseHandle(handle_);
  }
  HeldByAnother(const HeldByAnother&) = delete;
  HeldByAnother& operator=(const HeldByAnother&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// How long a call went on retrying, with the pauses between its tries passed at once: the tries
// that failed and the milliseconds of pause it asked for.
struct Retried {
  int failedTries = 0;
  unsigned long long pausedFor = 0;
};
template <typename Work>
Retried RetriedWhile(Work work) {
  Retried retried;
  const unsigned long long before = platform::faults::BackOffsPassed();
  {
    const platform::faults::BackOffsAtOnce atOnce(
        [&](int failed) { retried.failedTries = failed; });
    work();
  }
  retried.pausedFor = platform::faults::BackOffsPassed() - before;
  return retried;
}

// Locks are tried again for about two seconds, 20 ms after the first try, twice as long after each
// later one up to a quarter of a second: the last pause ends at least two seconds on, and at most
// one pause past them.
void ExpectRetriedForAboutTwoSeconds(const Retried& retried) {
  EXPECT_GE(retried.pausedFor, 2000u);
  EXPECT_LE(retried.pausedFor, 2250u);
}

TEST(WindowsFilesTest, AnOutputHeldWithoutWriteOrDeleteSharingIsRefusedUntouched) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", "old");
  for (const DWORD sharing : {DWORD{FILE_SHARE_READ}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    const HeldByAnother other(path, GENERIC_READ, sharing);
    ASSERT_TRUE(other.held());
    const Retried retried = RetriedWhile([&] { EXPECT_FALSE(SafeOutput::Open(path)) << sharing; });
    ExpectRetriedForAboutTwoSeconds(retried);  // the hold might have been a scanner's moment
    EXPECT_EQ(ReadFileBytes(path), "old");
    EXPECT_EQ(FolderEntries(dir.path()), Names{"out.csv"});
  }
}

TEST(WindowsFilesTest, AnInputHeldForReadingByAnotherIsStillRead) {
  TempDir dir;
  const std::string path = dir.Write("data.dat", "AB\r\n");
  const HeldByAnother other(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(other.held());
  const auto stream = TextStream::OpenRead(path);
  ASSERT_TRUE(stream);
  char line[8];
  EXPECT_EQ(stream->GetString(line, sizeof line), 3);
}

DWORD AttributesOf(const std::string& path) { return ::GetFileAttributesW(Native(path).c_str()); }

TEST(WindowsFilesTest, AReplacedOutputKeepsItsAttributes) {
  TempDir dir;
  struct Case {
    DWORD before;
    DWORD after;  // without the archive bit, which any write may set
  };
  // A read-only output is refused before anything is written; once its attribute is cleared it
  // is the normal row.
  constexpr DWORD kHiddenSystem = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  for (const Case c : {Case{FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_HIDDEN},
                       Case{kHiddenSystem, kHiddenSystem}, Case{FILE_ATTRIBUTE_NORMAL, 0}}) {
    const std::string path = dir.Write("out.csv", "old");
    ASSERT_TRUE(::SetFileAttributesW(Native(path).c_str(), c.before));
    const auto output = SafeOutput::Open(path);
    ASSERT_TRUE(output && output->ReplacesByRename());
    output->Stream().PutChar('n');
    EXPECT_TRUE(output->Commit());
    EXPECT_EQ(ReadFileBytes(path), "n");
    EXPECT_EQ(AttributesOf(path) & ~DWORD{FILE_ATTRIBUTE_ARCHIVE} & ~DWORD{FILE_ATTRIBUTE_NORMAL},
              c.after)
        << c.before;
    ::SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  EXPECT_EQ(FolderEntries(dir.path()), Names{"out.csv"});
}

// Every way the replace can fail, through the seam: both files under names we know, the old
// output whole where the replace did not happen, nothing left beside it.
TEST(WindowsReplaceTest, EveryFailureKeepsTheOldOutputOrRetriesToTheNewOne) {
  constexpr int kAlways = 1 << 20;
  const struct {
    const char* name;
    Call call;
    unsigned long error;
    int times;
    bool existing;  // an old output to replace
    bool saved;
  } cases[] = {
      {"replacement not moved (1176)", Call::kReplace, ERROR_UNABLE_TO_MOVE_REPLACEMENT, 1, true,
       false},
      {"replacement not moved, old one moved away (1177)", Call::kReplace,
       ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1, true, false},
      {"a scanner holds it twice, then lets go", Call::kReplace, ERROR_SHARING_VIOLATION, 2, true,
       true},
      {"another program holds it for good", Call::kReplace, ERROR_SHARING_VIOLATION, kAlways, true,
       false},
      {"access denied for good", Call::kReplace, ERROR_ACCESS_DENIED, kAlways, true, false},
      // Every error that passes is retried, on a replace as on a new output's rename.
      {"access denied twice", Call::kReplace, ERROR_ACCESS_DENIED, 2, true, true},
      {"a lock twice", Call::kReplace, ERROR_LOCK_VIOLATION, 2, true, true},
      {"the old file not removable twice", Call::kReplace, ERROR_UNABLE_TO_REMOVE_REPLACED, 2, true,
       true},
      {"a new output held twice", Call::kMove, ERROR_SHARING_VIOLATION, 2, false, true},
      {"a new output locked twice", Call::kMove, ERROR_LOCK_VIOLATION, 2, false, true},
      {"a new output denied twice", Call::kMove, ERROR_ACCESS_DENIED, 2, false, true},
      {"a new output's rename refused for good", Call::kMove, ERROR_ACCESS_DENIED, kAlways, false,
       false},
      {"the rename of a new output fails", Call::kMove, ERROR_FILE_EXISTS, 1, false, false},
      {"the temporary file's flush fails", Call::kSync, ERROR_WRITE_FAULT, 1, true, false},
      {"the temporary file's close fails", Call::kClose, ERROR_WRITE_FAULT, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.PathOf("out.csv");
    if (c.existing) {
      test::WriteFileBytes(path, "old");
      ASSERT_TRUE(::SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_HIDDEN));
    }
    const auto output = SafeOutput::Open(path);
    ASSERT_TRUE(output && output->ReplacesByRename());
    for (char ch : std::string("new")) output->Stream().PutChar(ch);
    const Retried retried = RetriedWhile([&] {
      const platform::faults::Injected fault(c.call, c.error, c.times);
      EXPECT_EQ(output->Commit(), c.saved);
    });
    output->Close();
    if (c.existing || c.saved) {
      EXPECT_EQ(ReadFileBytes(path), c.saved ? "new" : "old");
    }
    if (c.existing) {
      EXPECT_EQ(::GetFileAttributesW(Native(path).c_str()) & FILE_ATTRIBUTE_HIDDEN,
                DWORD{FILE_ATTRIBUTE_HIDDEN})
          << "the old file's attributes";
      ::SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    const Names left = c.existing || c.saved ? Names{"out.csv"} : Names{};
    EXPECT_EQ(FolderEntries(dir.path()), left);
    // What passes is retried until it has; nothing else waits.
    if (c.times == kAlways) {
      ExpectRetriedForAboutTwoSeconds(retried);
    } else {
      EXPECT_EQ(retried.failedTries, c.saved && c.times == 2 ? 2 : 0);
    }
  }
}

// An old output made read-only while it was being converted gives the temporary file its
// attribute; a replace that then fails still leaves nothing beside it.
TEST(WindowsReplaceTest, AReadOnlyTemporaryFileIsStillRemoved) {
  TempDir dir;
  const std::string path = dir.PathOf("out.csv");
  test::WriteFileBytes(path, "old");
  const auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output && output->ReplacesByRename());
  for (char ch : std::string("new")) output->Stream().PutChar(ch);
  ASSERT_TRUE(::SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_READONLY));
  RetriedWhile([&] {
    const platform::faults::Injected fault(Call::kReplace, ERROR_ACCESS_DENIED, 1 << 20);
    EXPECT_FALSE(output->Commit());
  });
  output->Close();
  ::SetFileAttributesW(Native(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(FolderEntries(dir.path()), Names{"out.csv"});
  EXPECT_EQ(ReadFileBytes(path), "old");
}

// A file another program holds for a moment when the save dialog is confirmed is waited for, not
// refused.
TEST(WindowsReplaceTest, AnOutputHeldForAMomentIsWaitedForBeforeTheConversion) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", "old");
  auto other = std::make_unique<HeldByAnother>(path, GENERIC_READ, FILE_SHARE_READ);
  ASSERT_TRUE(other->held());
  int triesFailed = 0;
  const platform::faults::BackOffsAtOnce letGoAfterThree([&](int failed) {
    triesFailed = failed;
    if (failed == 3) other.reset();
  });
  const auto output = SafeOutput::Open(path);
  EXPECT_TRUE(output);
  EXPECT_EQ(triesFailed, 3) << "refused while held, taken once let go";
}

// The hidden backup of the old output beside it, `.out.csv.kolvarin-XXXXXXXX-old`, if one is left.
std::optional<std::string> BackupIn(const TempDir& dir) {
  for (const std::string& name : FolderEntries(dir.path())) {
    if (name.starts_with(".out.csv.kolvarin-") && name.ends_with("-old")) return name;
  }
  return std::nullopt;
}

// "new" written over an old output, "old", and not yet committed.
std::unique_ptr<SafeOutput> NewOutputOver(const std::string& path) {
  test::WriteFileBytes(path, "old");
  auto output = SafeOutput::Open(path);
  if (output) {
    for (char ch : std::string("new")) output->Stream().PutChar(ch);
  }
  return output;
}

// The replace's last failures, each with the old bytes under the name the README gives.
TEST(WindowsReplaceTest, ABackupThatCannotBeDeletedStaysBesideTheNewOutput) {
  TempDir dir;
  const std::string path = dir.PathOf("out.csv");
  const auto output = NewOutputOver(path);
  ASSERT_TRUE(output);
  const Retried retried = RetriedWhile([&] {
    const platform::faults::Injected fault(Call::kDeleteBackup, ERROR_SHARING_VIOLATION, 1 << 20);
    EXPECT_TRUE(output->Commit());
  });
  ExpectRetriedForAboutTwoSeconds(retried);  // like the other locks
  output->Close();
  EXPECT_EQ(ReadFileBytes(path), "new");
  const auto backup = BackupIn(dir);
  ASSERT_TRUE(backup);
  EXPECT_EQ(ReadFileBytes(dir.PathOf(*backup)), "old");
  EXPECT_EQ(FolderEntries(dir.path()).size(), 2u);
}

TEST(WindowsReplaceTest, AReplaceWhoseMoveBackFailsLeavesTheOldOutputUnderTheBackupName) {
  TempDir dir;
  const std::string path = dir.PathOf("out.csv");
  const auto output = NewOutputOver(path);
  ASSERT_TRUE(output);
  {
    const platform::faults::Injected halfway(Call::kReplace, ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, 1);
    const platform::faults::Injected back(Call::kMoveBack, ERROR_ACCESS_DENIED, 1);
    EXPECT_FALSE(output->Commit());
  }
  output->Close();
  const auto backup = BackupIn(dir);
  ASSERT_TRUE(backup);
  EXPECT_EQ(ReadFileBytes(dir.PathOf(*backup)), "old");
  // The new output is discarded; nothing else is left.
  EXPECT_EQ(FolderEntries(dir.path()), Names{*backup});
}

// A real second handle on the old output, without delete sharing, as a scanner holds it: let go
// within the retry time, the replace waits for it; held past it, the old output stays whole. The
// back-offs between the tries pass at once, each moving the retry's clock on by its length.
TEST(WindowsReplaceTest, AnotherProgramsHandleOnTheOldOutputIsWaitedFor) {
  // The tries are 20, 40, 80, 160 and then 250 ms apart: let go after the tenth, 1.8 s on, the
  // handle is waited for; the replace gives up after the twelfth, 2.05 s on.
  constexpr int kNever = 0;
  for (const int heldForTries : {10, kNever}) {
    SCOPED_TRACE(heldForTries);
    TempDir dir;
    const std::string path = dir.PathOf("out.csv");
    const auto output = NewOutputOver(path);
    ASSERT_TRUE(output);
    auto other =
        std::make_unique<HeldByAnother>(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other->held());
    int triesFailed = 0;
    bool saved = false;
    {
      const platform::faults::BackOffsAtOnce letGo([&](int failed) {
        triesFailed = failed;
        if (failed == heldForTries) other.reset();
      });
      saved = output->Commit();
    }
    other.reset();
    output->Close();
    EXPECT_EQ(triesFailed, heldForTries == kNever ? 11 : heldForTries);
    const bool waitedLongEnough = heldForTries != kNever;
    EXPECT_EQ(saved, waitedLongEnough);
    EXPECT_EQ(ReadFileBytes(path), saved ? "new" : "old");
    EXPECT_EQ(FolderEntries(dir.path()), Names{"out.csv"});
  }
}

// A file with a second name is written in place; its flush to the disk is what says it is whole.
TEST(WindowsReplaceTest, AFailedFlushOfAnInPlaceOutputIsAnError) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", "old");
  if (!::CreateHardLinkW(Native(dir.PathOf("other.csv")).c_str(), Native(path).c_str(), nullptr)) {
    GTEST_SKIP() << "no hard links here";
  }
  const auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output);
  ASSERT_FALSE(output->ReplacesByRename());
  output->Stream().PutChar('n');
  const platform::faults::Injected fault(Call::kSync, ERROR_WRITE_FAULT, 1);
  EXPECT_FALSE(output->Commit());
  output->Close();
  EXPECT_EQ(FolderEntries(dir.path()), (Names{"other.csv", "out.csv"}));
}

TEST(WindowsReplaceTest, TheOldFilesCreationDateSurvives) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", "old");
  FILETIME created{};
  SYSTEMTIME then{2001, 4, 0, 2, 9, 30, 0, 0};
  ASSERT_TRUE(::SystemTimeToFileTime(&then, &created));
  {
    const HANDLE file = ::CreateFileW(Native(path).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(::SetFileTime(file, &created, nullptr, nullptr));
    ::CloseHandle(file);
  }
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(::GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &before));
  if (::CompareFileTime(&before.ftCreationTime, &created) != 0) {
    GTEST_SKIP() << "this file system keeps no creation date of its own (wine on Linux)";
  }
  const auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output && output->ReplacesByRename());
  output->Stream().PutChar('n');
  ASSERT_TRUE(output->Commit());
  output->Close();
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(::GetFileAttributesExW(Native(path).c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(::CompareFileTime(&after.ftCreationTime, &created), 0);
  EXPECT_EQ(ReadFileBytes(path), "n");
}

// The names in a folder with their attributes, the hidden ones included.
std::vector<std::pair<std::string, DWORD>> Listing(const std::string& folder) {
  std::vector<std::pair<std::string, DWORD>> found;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW((Native(folder) / L"*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    const std::wstring name = entry.cFileName;
    if (name != L"." && name != L"..") {
      found.emplace_back(platform::Utf8(name), entry.dwFileAttributes);
    }
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  return found;
}

constexpr char kHoldFolderVariable[] = "KOLVARIN_HOLD_TEMPORARY_IN";

// Run only as the child of the test below: holds an output's temporary file until killed.
TEST(WindowsFilesTest, DISABLED_HoldATemporaryFileUntilKilled) {
  const char* folder = std::getenv(kHoldFolderVariable);
  ASSERT_NE(folder, nullptr);
  const auto output = SafeOutput::Open(std::string(folder) + "/out.csv");
  ASSERT_TRUE(output);
  for (char c : std::string(5000, 'n')) output->Stream().PutChar(c);
  ASSERT_TRUE(output->Stream().Flush());
  test::WriteFileBytes(std::string(folder) + "/ready", "");
  ::Sleep(INFINITE);
}

TEST(WindowsFilesTest, TheTemporaryFileIsHiddenWhileWrittenAndGoneAfterAKill) {
  TempDir dir;
  dir.Write("out.csv", "old");
  ::SetEnvironmentVariableA(kHoldFolderVariable, dir.path().c_str());
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(self) +
                         L"\" --gtest_also_run_disabled_tests "
                         L"--gtest_filter=WindowsFilesTest.DISABLED_HoldATemporaryFileUntilKilled";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &child));
  for (int wait = 0; wait < 3000 && !std::filesystem::exists(Native(dir.PathOf("ready"))); ++wait) {
    ::Sleep(10);
  }
  const auto whileWriting = Listing(dir.path());
  ::TerminateProcess(child.hProcess, 9);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ::CloseHandle(child.hThread);
  ::CloseHandle(child.hProcess);
  ::SetEnvironmentVariableA(kHoldFolderVariable, nullptr);

  int temporaries = 0;
  for (const auto& [name, attributes] : whileWriting) {
    if (name.starts_with(".out.csv.kolvarin-")) {
      ++temporaries;
      EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << name;
    }
  }
  EXPECT_EQ(temporaries, 1) << "the child never wrote its temporary file";
  EXPECT_EQ(ReadFileBytes(dir.PathOf("out.csv")), "old");
  EXPECT_EQ(FolderEntries(dir.path()), (Names{"out.csv", "ready"}));
}

TEST(WindowsFilesTest, PathsLongerThanMaxPathAreReadAndReplaced) {
  TempDir dir;
  // Folders of 60 characters until the output's path is over 300 characters long.
  std::string folder = dir.path();
  while (folder.size() < 260) {
    folder += "/" + std::string(60, 'f');
    ASSERT_TRUE(
        ::CreateDirectoryW((L"\\\\?\\" + platform::Utf16(Backslashed(folder))).c_str(), nullptr))
        << folder.size();
  }
  const std::string data = folder + "/調査データ-" + std::string(20, 'd') + ".dat";
  const std::string output = folder + "/結果-" + std::string(30, 'o') + ".csv";
  ASSERT_GT(output.size(), 300u);
  const std::string layout = dir.Write("layout.def", "213\n");
  for (const std::string& path : {data, output}) {
    const auto stream = TextStream::OpenWrite(path);
    ASSERT_TRUE(stream) << path.size();
    for (char c : std::string(path == data ? "AB 1.5\n" : "old\n")) stream->PutChar(c);
    ASSERT_TRUE(stream->Close());
  }
  const auto in = TextStream::OpenRead(Backslashed(data));
  const auto definition = TextStream::OpenRead(layout);
  const auto out = SafeOutput::Open(output);
  ASSERT_TRUE(in && definition && out);
  EXPECT_TRUE(out->ReplacesByRename());
  EXPECT_EQ(ConvertRecords(*in, out->Stream(), *definition, ','), kConvertSucceeded);
  EXPECT_TRUE(out->Commit());
  std::printf("converted into a path of %zu characters\n", output.size());
  const auto check = TextStream::OpenRead(output);
  ASSERT_TRUE(check);
  char row[32];
  const int taken = check->GetString(row, sizeof row);
  EXPECT_EQ(std::string(row, static_cast<std::size_t>(std::max(taken, 0))), "AB,,15,,\n");
  EXPECT_TRUE(check->AtEnd());
  const std::wstring listing = L"\\\\?\\" + platform::Utf16(Backslashed(folder)) + L"\\*";
  int files = 0;
  WIN32_FIND_DATAW entry{};
  const HANDLE search = ::FindFirstFileW(listing.c_str(), &entry);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    files += (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  } while (::FindNextFileW(search, &entry));
  ::FindClose(search);
  EXPECT_EQ(files, 2) << "a temporary file was left beside the output";
}

}  // namespace
}  // namespace kolvarin

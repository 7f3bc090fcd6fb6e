// What happens to the chosen output file, through the whole command: a whole new output takes the
// old one's place in one step, and a failure of any kind leaves the old one as it was.
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "InjectedFaults.h"
#include "SafeOutput.h"
#include "SettableSwitches.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

namespace fs = std::filesystem;
using test::FakeWindow;
using test::FolderEntries;
using test::OpenDescriptorCount;
using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;
using Names = std::vector<std::string>;

constexpr char kData[] = "AB 1.5\nCD 2.0\n";
constexpr char kDefinition[] = "213\n";
constexpr char kRows[] = "AB,,15,,\r\nCD,,20,,\r\n";
constexpr char kOld[] = "the old output, which must survive any failure\r\n";

FakeWindow Convert(const std::string& data, const std::string& definition,
                   const std::string& output) {
  FakeWindow window;
  window.method = "sas->csv";
  window.data = data;
  window.definition = definition;
  window.savePath = output;
  RunConversionCommand(window);
  return window;
}

Names Shown(std::string_view message) { return {std::string(message)}; }

struct Stat {
  explicit Stat(const std::string& path, bool follow = true) {
    ok = (follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) == 0;
  }
  bool ok;
  struct stat status {};
  mode_t mode() const { return status.st_mode & 07777; }
};

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

// Runs `body` in a child process and returns its exit status (128 + signal when killed).
int InChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) ::_exit(body());
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

constexpr int kSkipped = 77;

class OutputKindTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_ = dir_.Write("data.dat", kData);
    definition_ = dir_.Write("layout.def", kDefinition);
  }

  // Converts into `output`, checking what every case shares: the message, no descriptor left
  // open, the inputs unchanged, and exactly the expected names left in the folder.
  void ConvertExpecting(const std::string& output, std::string_view message, const Names& entries) {
    const int descriptors = OpenDescriptorCount();
    const FakeWindow window = Convert(data_, definition_, output);
    EXPECT_EQ(window.messages, Shown(message));
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(ReadFileBytes(data_), kData);
    EXPECT_EQ(ReadFileBytes(definition_), kDefinition);
    EXPECT_EQ(FolderEntries(dir_.path()), entries);
  }

  TempDir dir_;
  std::string data_, definition_;
};

TEST_F(OutputKindTest, NewOutputGetsTheOrdinaryMode) {
  ConvertExpecting(dir_.PathOf("out.csv"), "complete!", {"data.dat", "layout.def", "out.csv"});
  EXPECT_EQ(ReadFileBytes(dir_.PathOf("out.csv")), kRows);
  EXPECT_EQ(Stat(dir_.PathOf("out.csv")).mode(), 0666 & ~CurrentUmask());
}

TEST_F(OutputKindTest, ExistingOutputIsReplacedAndKeepsItsPermissionsAndOwner) {
  // Only the superuser may give a file away; others keep their own files' owner anyway.
  const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
  for (const mode_t mode : {0640, 0600, 0604, 0660}) {
    const std::string output = dir_.Write("out.csv", kOld);
    ASSERT_EQ(::chmod(output.c_str(), mode), 0);
    ASSERT_EQ(::chown(output.c_str(), owner, group), 0);
    const ino_t before = Stat(output).status.st_ino;
    ConvertExpecting(output, "complete!", {"data.dat", "layout.def", "out.csv"});
    const Stat after(output);
    EXPECT_EQ(ReadFileBytes(output), kRows);
    EXPECT_EQ(after.mode(), mode) << std::oct << mode;
    EXPECT_EQ(after.status.st_uid, owner);
    EXPECT_EQ(after.status.st_gid, group);
    EXPECT_NE(after.status.st_ino, before) << "written in place, not replaced";
  }
}

TEST_F(OutputKindTest, SymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  fs::create_directory(dir_.PathOf("elsewhere"));
  const std::string target = dir_.Write("elsewhere/real.csv", kOld);
  fs::create_symlink("elsewhere/real.csv", dir_.PathOf("chain.csv"));
  fs::create_symlink("chain.csv", dir_.PathOf("out.csv"));
  ConvertExpecting(dir_.PathOf("out.csv"), "complete!",
                   {"chain.csv", "data.dat", "elsewhere", "layout.def", "out.csv"});
  EXPECT_EQ(fs::read_symlink(dir_.PathOf("out.csv")), "chain.csv");
  EXPECT_EQ(fs::read_symlink(dir_.PathOf("chain.csv")), "elsewhere/real.csv");
  EXPECT_EQ(ReadFileBytes(target), kRows);
  EXPECT_EQ(FolderEntries(dir_.PathOf("elsewhere")), Names{"real.csv"});
}

TEST_F(OutputKindTest, DanglingLinkGetsItsTargetCreated) {
  fs::create_symlink("new.csv", dir_.PathOf("out.csv"));
  ConvertExpecting(dir_.PathOf("out.csv"), "complete!",
                   {"data.dat", "layout.def", "new.csv", "out.csv"});
  EXPECT_TRUE(fs::is_symlink(dir_.PathOf("out.csv")));
  EXPECT_EQ(ReadFileBytes(dir_.PathOf("new.csv")), kRows);
}

TEST_F(OutputKindTest, HardLinkedOutputIsWrittenInPlace) {
  const std::string output = dir_.Write("out.csv", kOld);
  fs::create_hard_link(output, dir_.PathOf("other-name.csv"));
  const ino_t before = Stat(output).status.st_ino;
  ConvertExpecting(output, "complete!", {"data.dat", "layout.def", "other-name.csv", "out.csv"});
  EXPECT_EQ(ReadFileBytes(output), kRows);
  EXPECT_EQ(ReadFileBytes(dir_.PathOf("other-name.csv")), kRows);
  EXPECT_EQ(Stat(output).status.st_ino, before);
}

TEST_F(OutputKindTest, LongNameStillGetsATemporaryFile) {
  // 83 three-byte characters and ".csv": 253 bytes, near the 255 a name may have.
  std::string name;
  for (int i = 0; i < 83; ++i) name += "あ";
  name += ".csv";
  const std::string output = dir_.Write(name, kOld);
  const ino_t before = Stat(output).status.st_ino;
  ConvertExpecting(output, "complete!", {"data.dat", "layout.def", name});
  EXPECT_EQ(ReadFileBytes(output), kRows);
  EXPECT_NE(Stat(output).status.st_ino, before);
}

TEST_F(OutputKindTest, DevNullTakesTheRowsInPlace) {
  ConvertExpecting("/dev/null", "complete!", {"data.dat", "layout.def"});
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(OutputKindTest, FifoIsWrittenInPlaceForItsReader) {
  const std::string fifo = dir_.PathOf("out.fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int descriptors = OpenDescriptorCount();
  std::string received;
  std::thread reader([&] { received = ReadFileBytes(fifo); });
  const FakeWindow window = Convert(data_, definition_, fifo);
  reader.join();  // the reader's own descriptor is closed once it has seen the end
  EXPECT_EQ(window.messages, Shown("complete!"));
  EXPECT_EQ(received, kRows);
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(FolderEntries(dir_.path()), (Names{"data.dat", "layout.def", "out.fifo"}));
}

TEST_F(OutputKindTest, FoldersAndMissingFoldersAreRefused) {
  fs::create_directory(dir_.PathOf("folder"));
  fs::create_symlink("folder", dir_.PathOf("folder-link"));
  for (const char* name : {"folder", "folder-link", "missing/out.csv", "folder/"}) {
    ConvertExpecting(dir_.PathOf(name), "出力ファイルを作成できません",
                     {"data.dat", "folder", "folder-link", "layout.def"});
    EXPECT_TRUE(FolderEntries(dir_.PathOf("folder")).empty()) << name;
  }
}

TEST_F(OutputKindTest, ImmutableOutputKeepsItsContents) {
  const std::string locked = dir_.Write("locked.csv", kOld);
  if (std::system(("chattr +i '" + locked + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not available on this file system or for this user";
  }
  ConvertExpecting(locked, "出力ファイルを作成できません",
                   {"data.dat", "layout.def", "locked.csv"});
  std::system(("chattr -i '" + locked + "'").c_str());
  EXPECT_EQ(ReadFileBytes(locked), kOld);
}

TEST_F(OutputKindTest, WritableFileInAFolderThatIsNotIsWrittenInPlace) {
  // No temporary file can be made beside it, but the file itself may be written: it is, in place.
  const std::string folder = dir_.PathOf("fixed");
  fs::create_directory(folder);
  const std::string output = dir_.Write("fixed/out.csv", kOld);
  if (std::system(("chattr +i '" + folder + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not available on this file system or for this user";
  }
  ConvertExpecting(output, "complete!", {"data.dat", "fixed", "layout.def"});
  const Names inside = FolderEntries(folder);
  ConvertExpecting(dir_.PathOf("fixed/new.csv"), "出力ファイルを作成できません",
                   {"data.dat", "fixed", "layout.def"});
  const Names afterNew = FolderEntries(folder);
  std::system(("chattr -i '" + folder + "'").c_str());
  EXPECT_EQ(ReadFileBytes(output), kRows);
  EXPECT_EQ(inside, Names{"out.csv"});
  EXPECT_EQ(afterNew, Names{"out.csv"});
}

TEST_F(OutputKindTest, ReadOnlyOutputIsNotReplacedThoughItsFolderIsWritable) {
  const std::string output = dir_.Write("out.csv", kOld);
  ASSERT_EQ(::chmod(output.c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir_.path().c_str(), 0777), 0);
  // The superuser may write any file, so the attempt runs as nobody.
  const int outcome = InChild([&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return kSkipped;
    const FakeWindow window = Convert(data_, definition_, output);
    return window.messages == Shown("出力ファイルを作成できません") ? 0 : 1;
  });
  if (outcome == kSkipped) GTEST_SKIP() << "cannot become an unprivileged user here";
  EXPECT_EQ(outcome, 0) << "a read-only output was not refused";
  EXPECT_EQ(ReadFileBytes(output), kOld);
  EXPECT_EQ(Stat(output).mode(), 0444u);
  EXPECT_EQ(FolderEntries(dir_.path()), (Names{"data.dat", "layout.def", "out.csv"}));
}

// Runs `body` in a child with a tmpfs of those options mounted at `disk`, in a mount namespace of
// its own; kSkipped where that cannot be done.
int WithPrivateTmpfs(const std::string& disk, const char* options,
                     const std::function<int()>& body) {
  return InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", disk.c_str(), "tmpfs", 0, options) != 0) {
      return kSkipped;
    }
    return body();
  });
}

// Data whose comma-separated output under the layout "1" is exactly `bytes` long (at least 6):
// "x" gives the row "x," CR LF of 4 bytes, a space the row "," CR LF of 3.
std::string DataForOutputOfSize(std::size_t bytes) {
  const std::size_t short_rows = (4 - bytes % 4) % 4;
  const std::size_t long_rows = (bytes - 3 * short_rows) / 4;
  std::string data;
  for (std::size_t i = 0; i < long_rows; ++i) data += "x\n";
  for (std::size_t i = 0; i < short_rows; ++i) data += " \n";
  return data;
}

TEST(FailedConversionTest, FullDiskAtManyPointsKeepsTheOldOutput) {
  // A small tmpfs in a private mount namespace of a child is a real full disk. The disk counts
  // in pages, which the 512-byte writes divide, so the sweep puts the limit at the start of the
  // last short write, of a full write, and one byte into the output's last write.
  TempDir dir;
  const std::string definition = dir.Write("layout.def", "1");
  const std::string disk = dir.PathOf("disk");
  fs::create_directory(disk);
  const std::string output = disk + "/out.csv";
  const std::string old(20000, 'o');
  const int outcome = WithPrivateTmpfs(disk, "size=64k", [&] {
    int failures = 0;
    for (const long over : {1L, 2L, 100L, 511L, 512L, 513L, 1000L, 1024L, 4096L, 10000L, 0L}) {
      WriteFileBytes(output, old);
      struct statvfs disk_status {};
      ::statvfs(disk.c_str(), &disk_status);
      const long free = static_cast<long>(disk_status.f_bavail * disk_status.f_frsize);
      const std::string data = dir.Write("data.dat", DataForOutputOfSize(free + over));
      const int descriptors = OpenDescriptorCount();
      const FakeWindow window = Convert(data, definition, output);
      const bool fits = over == 0;
      const bool right = window.messages == Shown(fits ? "complete!" : "convert error!") &&
                         ReadFileBytes(output).size() == (fits ? free : old.size()) &&
                         (fits || ReadFileBytes(output) == old) &&
                         FolderEntries(disk) == Names{"out.csv"} &&
                         OpenDescriptorCount() == descriptors;
      if (!right) {
        std::fprintf(stderr, "%ld bytes over the free %ld: %s\n", over, free,
                     window.messages.empty() ? "no message" : window.messages[0].c_str());
        ++failures;
      }
    }
    return failures == 0 ? 0 : 1;
  });
  if (outcome == kSkipped) GTEST_SKIP() << "cannot mount a private tmpfs here";
  EXPECT_EQ(outcome, 0);
}

TEST(FailedConversionTest, WriteCutAnywhereInTheLastWritesKeepsTheOldOutput) {
  // A file size limit cuts a write at any byte, so the limit can fall inside a 512-byte write.
  TempDir dir;
  const std::string definition = dir.Write("layout.def", "1");
  const std::string data = dir.Write("data.dat", DataForOutputOfSize(2000));  // writes end 1536
  const std::string output = dir.Write("out.csv", kOld);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  for (const rlim_t limit : {1, 511, 512, 513, 1535, 1536, 1537, 1800, 1999}) {
    struct rlimit cut = saved;
    cut.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    const int descriptors = OpenDescriptorCount();
    const FakeWindow window = Convert(data, definition, output);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(window.messages, Shown("convert error!")) << limit;
    EXPECT_EQ(ReadFileBytes(output), kOld) << limit;
    EXPECT_EQ(FolderEntries(dir.path()), (Names{"data.dat", "layout.def", "out.csv"})) << limit;
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
  }
  std::signal(SIGXFSZ, previousHandler);
}

// The file a process has open under `folder` with no name (an unnamed temporary file), or with a
// name starting with `prefix` there; empty when there is none with bytes in it yet.
std::string WrittenTemporaryOf(pid_t process, const std::string& folder,
                               const std::string& prefix) {
  const std::string fds = "/proc/" + std::to_string(process) + "/fd";
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(fds, error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    if (error || !target.starts_with(folder + "/")) continue;
    const std::string name = target.substr(folder.size() + 1);
    if ((name.starts_with("#") || name.starts_with(prefix)) &&
        fs::file_size(entry.path(), error) > 0) {
      return name;
    }
  }
  return {};
}

struct KilledCase {
  const char* name;
  bool unnamedAllowed;  // false: as on a file system without unnamed files
};

class KilledConversionTest : public ::testing::TestWithParam<KilledCase> {};

TEST_P(KilledConversionTest, LeavesTheOldOutput) {
  TempDir dir;
  const std::string data = dir.PathOf("data.fifo");
  ASSERT_EQ(::mkfifo(data.c_str(), 0600), 0);
  const std::string definition = dir.Write("layout.def", kDefinition);
  const std::string output = dir.Write("out.csv", kOld);

  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!GetParam().unnamedAllowed) {
      platform::faults::Inject(platform::faults::Call::kCreateUnnamed, EOPNOTSUPP);
    }
    Convert(data, definition, output);
    ::_exit(0);
  }
  // Feed part of the data and keep the FIFO open, so the child is midway when it is killed.
  const int feed = ::open(data.c_str(), O_WRONLY);
  ASSERT_GE(feed, 0);
  // More than a buffer's worth of output, so that some of it has reached the temporary file.
  std::string chunk;
  while (chunk.size() < 2 * TextStream::kBufferSize) chunk += kData;
  ASSERT_EQ(::write(feed, chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
  std::string temporary;
  for (int wait = 0; wait < 1000 && temporary.empty(); ++wait) {
    temporary = WrittenTemporaryOf(child, dir.path(), ".out.csv.kolvarin-");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  ::close(feed);

  ASSERT_FALSE(temporary.empty()) << "the conversion never started writing";
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFileBytes(output), kOld);
  Names expected{"data.fifo", "layout.def", "out.csv"};
  // Only a named temporary file can outlive its process.
  if (!GetParam().unnamedAllowed) expected.insert(expected.begin(), temporary);
  EXPECT_EQ(FolderEntries(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KilledConversionTest,
                         ::testing::Values(KilledCase{"UnnamedTemporary", true},
                                           KilledCase{"NamedTemporary", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FailedCreateTest, NoFreeInodeRefusesBeforeWritingAnything) {
  TempDir dir;
  const std::string data = dir.Write("data.dat", kData);
  const std::string definition = dir.Write("layout.def", kDefinition);
  const std::string disk = dir.PathOf("disk");
  fs::create_directory(disk);
  // The root folder takes one inode and the existing output (or a filler) the other.
  const int outcome = WithPrivateTmpfs(disk, "size=64k,nr_inodes=2", [&] {
    int failures = 0;
    WriteFileBytes(disk + "/out.csv", kOld);
    FakeWindow window = Convert(data, definition, disk + "/out.csv");
    if (window.messages != Shown("出力ファイルを作成できません") ||
        ReadFileBytes(disk + "/out.csv") != kOld || FolderEntries(disk) != Names{"out.csv"}) {
      std::fprintf(stderr, "existing output: %s\n",
                   window.messages.empty() ? "-" : window.messages[0].c_str());
      ++failures;
    }
    fs::rename(disk + "/out.csv", disk + "/filler");
    window = Convert(data, definition, disk + "/new.csv");
    if (window.messages != Shown("出力ファイルを作成できません") ||
        FolderEntries(disk) != Names{"filler"}) {
      std::fprintf(stderr, "new output: %s\n",
                   window.messages.empty() ? "-" : window.messages[0].c_str());
      ++failures;
    }
    return failures == 0 ? 0 : 1;
  });
  if (outcome == kSkipped) GTEST_SKIP() << "cannot mount a private tmpfs here";
  EXPECT_EQ(outcome, 0);
}

struct SeamFaultCase {
  const char* name;
  platform::faults::Call call;
  int error;
  bool existing;             // an old output is there
  std::string_view message;  // what the user is told
  bool inPlace;              // a converted output was written where it stands
};

void PrintTo(const SeamFaultCase& c, std::ostream* out) { *out << c.name; }

class SeamFaultTest : public OutputKindTest, public ::testing::WithParamInterface<SeamFaultCase> {};

TEST_P(SeamFaultTest, OldOutputAndItsModeSurviveOrTheFolderRefusesAndItIsWrittenInPlace) {
  const SeamFaultCase& c = GetParam();
  const std::string output = dir_.PathOf("out.csv");
  ino_t before = 0;
  if (c.existing) {
    WriteFileBytes(output, kOld);
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    before = Stat(output).status.st_ino;
  }
  const bool converted = c.message == "complete!";
  Names entries{"data.dat", "layout.def"};
  if (c.existing || converted) entries.push_back("out.csv");
  {
    const platform::faults::Injected fault(c.call, c.error);
    ConvertExpecting(output, c.message, entries);
  }
  if (c.existing) {
    EXPECT_EQ(ReadFileBytes(output), converted ? kRows : kOld);
    EXPECT_EQ(Stat(output).mode(), 0640u);
    EXPECT_EQ(Stat(output).status.st_ino == before, !converted || c.inPlace);
  } else if (converted) {
    EXPECT_EQ(ReadFileBytes(output), kRows);
  }
}

using platform::faults::Call;
INSTANTIATE_TEST_SUITE_P(
    Faults, SeamFaultTest,
    ::testing::Values(
        SeamFaultCase{"CreateEioExisting", Call::kCreate, EIO, true, "出力ファイルを作成できません",
                      false},
        SeamFaultCase{"CreateEioNew", Call::kCreate, EIO, false, "出力ファイルを作成できません",
                      false},
        SeamFaultCase{"CreateEnospcExisting", Call::kCreate, ENOSPC, true,
                      "出力ファイルを作成できません", false},
        SeamFaultCase{"CreateEnospcNew", Call::kCreate, ENOSPC, false,
                      "出力ファイルを作成できません", false},
        SeamFaultCase{"CreateEdquotExisting", Call::kCreate, EDQUOT, true,
                      "出力ファイルを作成できません", false},
        SeamFaultCase{"CreateNameTooLong", Call::kCreate, ENAMETOOLONG, true,
                      "出力ファイルを作成できません", false},
        SeamFaultCase{"ReadOnlyFileSystemFolderWritesInPlace", Call::kCreate, EROFS, true,
                      "complete!", true},
        SeamFaultCase{"ForbiddenFolderWritesInPlace", Call::kCreate, EACCES, true, "complete!",
                      true},
        SeamFaultCase{"NoUnnamedFilesStillReplaces", Call::kCreateUnnamed, EOPNOTSUPP, true,
                      "complete!", false},
        SeamFaultCase{"ModeChangeFails", Call::kChangeMode, EIO, true, "convert error!", false},
        // A new output has the mode the kernel gave it, and needs no change.
        SeamFaultCase{"NewOutputNeedsNoModeChange", Call::kChangeMode, EIO, false, "complete!",
                      false},
        SeamFaultCase{"CloseFails", Call::kClose, EIO, true, "convert error!", false},
        SeamFaultCase{"SyncFails", Call::kSync, EIO, true, "convert error!", false},
        SeamFaultCase{"SyncFailsNew", Call::kSync, EIO, false, "convert error!", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OutputKindTest, FailedCloseOrSyncOfAnInPlaceOutputIsAnError) {
  for (const Call call : {Call::kClose, Call::kSync}) {
    const std::string output = dir_.Write("out.csv", kOld);
    fs::create_hard_link(output, dir_.PathOf("other-name.csv"));
    const platform::faults::Injected fault(call, EIO);
    ConvertExpecting(output, "convert error!",
                     {"data.dat", "layout.def", "other-name.csv", "out.csv"});
    fs::remove(dir_.PathOf("other-name.csv"));
  }
}

// After the rename the new output has its name; a folder that then fails to sync leaves it there,
// but not known to be on the disk, so the user is not told it was saved.
TEST_F(OutputKindTest, FailedFolderSyncAfterTheRenameIsAnErrorThoughTheNewOutputStands) {
  const std::string output = dir_.Write("out.csv", kOld);
  const platform::faults::Injected fault(Call::kSyncFolder, EIO);
  ConvertExpecting(output, "convert error!", {"data.dat", "layout.def", "out.csv"});
  EXPECT_EQ(ReadFileBytes(output), kRows);
}

TEST(FailedConversionTest, FirstFailedWriteStopsTheReadingOnEveryPath) {
  // A file size limit of one byte fails the very first write of the output.
  TempDir dir;
  const std::string definition = dir.Write("layout.def", kDefinition);
  std::string rows;
  while (rows.size() < (8u << 20)) rows += kData;
  const std::string data = dir.Write("data.dat", rows);
  const std::string output = dir.Write("out.csv", kOld);
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  for (const ConverterPath path :
       {ConverterPath::kWholeRecords, ConverterPath::kFields, ConverterPath::kBytes}) {
    const test::Switches switches(path);
    struct rlimit cut = saved;
    cut.rlim_cur = 1;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    const FakeWindow window = Convert(data, definition, output);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(window.messages, Shown("convert error!"));
    EXPECT_EQ(ReadFileBytes(output), kOld);
    EXPECT_EQ(FolderEntries(dir.path()), (Names{"data.dat", "layout.def", "out.csv"}));
    // The first write goes out once the output's buffer is full and another byte arrives; the
    // converter learns of the failure at once and takes in no more data. Rows are longer than
    // records here. The end of the file would report 8 MB.
    EXPECT_LE(window.done, 2 * TextStream::kBufferSize) << static_cast<int>(path);
  }
  std::signal(SIGXFSZ, previousHandler);
}

TEST(SafeOutputTest, DiscardedOutputLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.Write("out.csv", kOld);
  auto output = SafeOutput::Open(path);
  ASSERT_TRUE(output);
  EXPECT_TRUE(output->ReplacesByRename());
  for (char c : std::string(2000, 'n')) output->Stream().PutChar(c);
  EXPECT_EQ(ReadFileBytes(path), kOld);
  output->Discard();
  EXPECT_FALSE(output->Commit());
  output->Close();
  EXPECT_EQ(ReadFileBytes(path), kOld);
  EXPECT_EQ(FolderEntries(dir.path()), Names{"out.csv"});
}

// What getfacl says of a file, or empty when it could not say.
std::string AclOf(const std::string& path) {
  std::string text;
  if (FILE* out = ::popen(("getfacl -cp '" + path + "' 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
      text.append(buffer, n);
    ::pclose(out);
  }
  return text;
}

constexpr char kAttribute[] = "user.kolvarin.survey";

std::string AttributeOf(const std::string& path) {
  char value[64];
  const ssize_t size = ::getxattr(path.c_str(), kAttribute, value, sizeof value);
  return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

// An old output shared with one more user through its ACL, with an attribute of its own.
class OutputRightsTest : public OutputKindTest {
 protected:
  void SetUp() override {
    OutputKindTest::SetUp();
    output_ = dir_.Write("out.csv", kOld);
    ASSERT_EQ(::chmod(output_.c_str(), 0640), 0);
    if (::setxattr(output_.c_str(), kAttribute, "wave 3", 6, 0) != 0 ||
        std::system(("setfacl -m u:nobody:rw '" + output_ + "'").c_str()) != 0) {
      GTEST_SKIP() << "no ACLs or extended attributes on " << dir_.path();
    }
    acl_ = AclOf(output_);
    ASSERT_NE(acl_.find("user:nobody:rw-"), std::string::npos) << acl_;
  }

  void ExpectRightsKept() {
    EXPECT_EQ(AclOf(output_), acl_);
    EXPECT_EQ(AttributeOf(output_), "wave 3");
    // A file with an ACL shows its mask in the group's bits: rw- here, not the owning group's r--.
    EXPECT_EQ(Stat(output_).mode(), 0660u);
  }

  std::string output_;
  std::string acl_;
};

TEST_F(OutputRightsTest, ACompleteOutputKeepsTheOldACLAndAttributes) {
  ConvertExpecting(output_, "complete!", {"data.dat", "layout.def", "out.csv"});
  EXPECT_EQ(ReadFileBytes(output_), kRows);
  ExpectRightsKept();
}

TEST_F(OutputRightsTest, RightsThatCannotBeCarriedOverKeepTheOldOutputWhole) {
  for (const auto& [call, error] :
       {std::pair{Call::kSetAttribute, EPERM}, std::pair{Call::kSetAttribute, ENOTSUP},
        std::pair{Call::kListAttributes, EIO}}) {
    const platform::faults::Injected fault(call, error);
    ConvertExpecting(output_, "convert error!", {"data.dat", "layout.def", "out.csv"});
    EXPECT_EQ(ReadFileBytes(output_), kOld);
    ExpectRightsKept();
  }
}

// A folder's default ACL is for new files: a replaced output keeps the old file's rights (here no
// ACL), and a new one takes the default as any new file does.
TEST_F(OutputKindTest, AFoldersDefaultACLGoesToNewOutputsOnly) {
  const std::string old = dir_.Write("out.csv", kOld);
  ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
  if (std::system(("setfacl -d -m u:nobody:rw '" + dir_.path() + "'").c_str()) != 0) {
    GTEST_SKIP() << "no ACLs on " << dir_.path();
  }
  ConvertExpecting(old, "complete!", {"data.dat", "layout.def", "out.csv"});
  EXPECT_EQ(AclOf(old).find("user:nobody"), std::string::npos) << AclOf(old);
  EXPECT_EQ(Stat(old).mode(), 0640u);

  const std::string created = dir_.PathOf("new.csv");
  ConvertExpecting(created, "complete!", {"data.dat", "layout.def", "new.csv", "out.csv"});
  EXPECT_NE(AclOf(created).find("user:nobody:rw-"), std::string::npos) << AclOf(created);
}

// Neither file has attributes there, so there is nothing to carry over.
TEST_F(OutputKindTest, AFileSystemWithoutAttributesConvertsAsBefore) {
  const std::string output = dir_.Write("out.csv", kOld);
  ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
  const platform::faults::Injected fault(Call::kListAttributes, ENOTSUP);
  ConvertExpecting(output, "complete!", {"data.dat", "layout.def", "out.csv"});
  EXPECT_EQ(ReadFileBytes(output), kRows);
  EXPECT_EQ(Stat(output).mode(), 0640u);
}

// A drive that stores no permissions refuses to change them (vfat with EPERM, FUSE file systems
// with ENOSYS or ENOTSUP): the output is then as any new file there, which a file made by the
// system in the same folder shows.
TEST_F(OutputKindTest, ADriveWithoutPermissionsTakesOutputsAsNewFiles) {
  const std::string made = dir_.PathOf("made-by-the-system");
  const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const mode_t newFileMode = Stat(made).mode();
  ::unlink(made.c_str());
  for (const int error : {EPERM, ENOSYS, ENOTSUP}) {
    for (const bool existing : {true, false}) {
      for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(::testing::Message()
                     << "errno " << error << (existing ? ", existing" : ", new")
                     << (unnamed ? ", unnamed" : ", named"));
        const std::string output = dir_.PathOf("out.csv");
        ::unlink(output.c_str());
        if (existing) {
          // Such a drive shows every file with the same mode.
          WriteFileBytes(output, kOld);
          ASSERT_EQ(::chmod(output.c_str(), newFileMode), 0);
        }
        std::optional<platform::faults::Injected> named;
        if (!unnamed) named.emplace(Call::kCreateUnnamed, EOPNOTSUPP);
        const platform::faults::Injected refused(Call::kChangeMode, error);
        ConvertExpecting(output, "complete!", {"data.dat", "layout.def", "out.csv"});
        EXPECT_EQ(ReadFileBytes(output), kRows);
        // The named file stays its owner's alone, narrower still.
        EXPECT_EQ(Stat(output).mode(), unnamed ? newFileMode : 0600u)
            << std::oct << Stat(output).mode();
      }
    }
  }
}

// A refused mode change is taken for such a drive only where it leaves the new output no wider
// than the old one; a named new output whose mode cannot be set is an error.
TEST_F(OutputKindTest, ARefusedModeChangeNeverLeavesTheOutputWider) {
  const std::string output = dir_.Write("out.csv", kOld);
  ASSERT_EQ(::chmod(output.c_str(), 0600), 0);
  {
    // The unnamed file has what any new file gets here, wider than 0600 under a 022 umask.
    struct Umask {
      mode_t saved = ::umask(022);
      ~Umask() { ::umask(saved); }
    } umask;
    const platform::faults::Injected refused(Call::kChangeMode, EPERM);
    ConvertExpecting(output, "convert error!", {"data.dat", "layout.def", "out.csv"});
  }
  EXPECT_EQ(ReadFileBytes(output), kOld);
  EXPECT_EQ(Stat(output).mode(), 0600u);
  ::unlink(output.c_str());
  const platform::faults::Injected named(Call::kCreateUnnamed, EOPNOTSUPP);
  const platform::faults::Injected refused(Call::kChangeMode, EIO);
  ConvertExpecting(output, "convert error!", {"data.dat", "layout.def"});
}

// An output that is a socket fails at once, as it does for cp, where a FIFO waits for its reader.
TEST_F(OutputKindTest, ASocketOutputFailsAtOnce) {
  const std::string output = dir_.PathOf("out.sock");
  const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(output.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, output.c_str(), output.size() + 1);
  ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::atomic<bool> stop{false};
  auto opened = std::async(std::launch::async, [&] { return SafeOutput::Open(output, &stop); });
  const bool atOnce = opened.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  stop = true;
  EXPECT_TRUE(atOnce) << "waited as for a FIFO's reader";
  EXPECT_EQ(opened.get(), nullptr);
  ::close(listening);
}

// Until every byte is on the disk, no other program can read the new output, whether it has no
// name yet (only its owner can reach it, through /proc) or a hidden one.
TEST_F(OutputKindTest, TheTemporaryFileIsItsOwnersAloneUntilItIsComplete) {
  for (const bool unnamed : {true, false}) {
    const std::string output = dir_.Write("out.csv", kOld);
    ASSERT_EQ(::chmod(output.c_str(), 0644), 0);
    std::optional<platform::faults::Injected> named;
    if (!unnamed) named.emplace(Call::kCreateUnnamed, EOPNOTSUPP);
    auto safe = SafeOutput::Open(output);
    ASSERT_TRUE(safe);
    for (char c : std::string(3 * TextStream::kBufferSize, 'n')) safe->Stream().PutChar(c);
    const std::string seen = "/proc/" + std::to_string(::getpid()) + "/fd/" +
                             std::to_string(static_cast<int>(safe->Stream().File()));
    if (unnamed) {
      // Another user's process cannot open it: the kernel keeps a process's /proc entries to
      // its owner.
      if (::geteuid() == 0) {
        EXPECT_EQ(InChild([&] {
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
                    const int opened = ::open(seen.c_str(), O_RDONLY);
                    return opened < 0 && errno == EACCES ? 0 : 1;
                  }),
                  0);
      }
    } else {
      // Another process looks at it as any program could.
      EXPECT_EQ(InChild([&] { return Stat(seen).mode() == 0600 ? 0 : 1; }), 0);
      const Names entries = FolderEntries(dir_.path());
      ASSERT_EQ(entries.size(), 4u);
      EXPECT_EQ(Stat(dir_.PathOf(entries[0])).mode(), 0600u) << entries[0];
    }
    EXPECT_TRUE(safe->Commit());
    safe->Close();
    EXPECT_EQ(Stat(output).mode(), 0644u);
    EXPECT_EQ(ReadFileBytes(output).size(), 3 * TextStream::kBufferSize);
  }
}

}  // namespace
}  // namespace kolvarin

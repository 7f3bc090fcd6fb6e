// The converter with its file I/O on a thread of its own: a failed write and a stop at every block
// of a file of many blocks, with the I/O thread's own ring and with its smallest.
#include "OverlappedIo.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertRecords.h"
#include "TempDir.h"
#include "TestSwitches.h"
#include "TextStream.h"

namespace kolvarin {
namespace {

constexpr std::uint64_t kBlock = TextStream::kBufferSize;
constexpr std::uint64_t kBlocks = 8;
constexpr char kDefinition[] = "9\n";
// A record of nine digits and CR LF is 11 bytes read; its row, "123456789,,\r\n" (the line's LF
// counts as a field of no width), 13 written.
constexpr char kRecord[] = "123456789\r\n";
constexpr std::uint64_t kRecordBytes = 11;
constexpr std::uint64_t kRowBytes = 13;

// The blocks of data taken in by the time the output has `rows` bytes.
std::uint64_t DataBlocksFor(std::uint64_t rows) {
  return (rows * kRecordBytes / kRowBytes + kBlock - 1) / kBlock;
}

class Reports : public TextStream::Watcher {
 public:
  explicit Reports(std::uint64_t stopAt) : stopAt_(stopAt) {}
  bool GoOn(std::uint64_t bytesRead) override {
    seen.push_back(bytesRead);
    return bytesRead < stopAt_;
  }
  std::vector<std::uint64_t> seen;

 private:
  std::uint64_t stopAt_;
};

struct Conversion {
  ConvertStatus status = kConvertSucceeded;
  bool closed = false;  // every output byte reached the file
  std::vector<std::uint64_t> seen;
};

class OverlappedIoTest : public ::testing::TestWithParam<std::size_t> {
 protected:
  void SetUp() override {
    testing::UseIoRingBlocks(GetParam());
    std::string records;
    while (records.size() < kBlocks * kBlock) records += kRecord;
    data_ = dir_.Write("data.dat", records);
    definition_ = dir_.Write("layout.def", kDefinition);
    output_ = dir_.PathOf("out.csv");
  }
  void TearDown() override { testing::UseIoRingBlocks(0); }

  Conversion Convert(std::uint64_t stopAt = std::numeric_limits<std::uint64_t>::max()) const {
    const auto data = TextStream::OpenRead(data_);
    const auto definition = TextStream::OpenRead(definition_);
    const auto output = TextStream::OpenWrite(output_);
    if (!data || !definition || !output) return {kConvertReadFailed, false, {}};
    Reports reports(stopAt);
    data->Watch(&reports);
    Conversion run;
    run.status = ConvertRecords(*data, *output, *definition, ',');
    run.closed = output->Close();
    run.seen = reports.seen;
    return run;
  }

  testing::TempDir dir_;
  std::string data_;
  std::string definition_;
  std::string output_;
};

TEST_P(OverlappedIoTest, AFailedWriteAtEveryBlockStopsTheReadingWithinTwoBlocks) {
  // The file size limit fails the write that would cross it, as a full disk does.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  for (std::uint64_t k = 0; k < kBlocks; ++k) {
    rlimit cut = saved;
    cut.rlim_cur = k * kBlock + kBlock / 2;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cut), 0);
    const Conversion run = Convert();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(run.status, kConvertWriteFailed) << "block " << k;
    EXPECT_FALSE(run.closed) << "block " << k;
    EXPECT_LE(std::filesystem::file_size(output_), cut.rlim_cur) << "block " << k;
    // Block k was handed over with the output at k + 1 blocks; the converter fills at most two
    // more, and starts another, before it learns of the failure, and then takes in no more data.
    ASSERT_FALSE(run.seen.empty());
    const std::uint64_t rows = (k + 2 + OverlappedIo::kBlocksBehind) * kBlock;
    EXPECT_LE(run.seen.back(), DataBlocksFor(rows) * kBlock) << "block " << k;
  }
  std::signal(SIGXFSZ, previousHandler);
}

TEST_P(OverlappedIoTest, AStopAtEveryBlockEndsTheReadingThere) {
  for (std::uint64_t k = 1; k <= kBlocks; ++k) {
    const Conversion run = Convert(k * kBlock);
    EXPECT_EQ(run.status, kConvertStopped) << "block " << k;
    EXPECT_TRUE(run.closed) << "block " << k;
    // Told of what the converter took in, block by block, whatever was read ahead of it.
    ASSERT_EQ(run.seen.size(), k);
    for (std::uint64_t i = 0; i < k; ++i) EXPECT_EQ(run.seen[i], (i + 1) * kBlock);
    // The rows of what it took in, the last record cut where the reading ended, and no more.
    const std::uint64_t records = (k * kBlock + kRecordBytes - 1) / kRecordBytes;
    EXPECT_LE(std::filesystem::file_size(output_), records * kRowBytes) << "block " << k;
  }
}

TEST_P(OverlappedIoTest, AWholeConversionTakesEveryBlockInOrder) {
  const Conversion run = Convert();
  EXPECT_EQ(run.status, kConvertSucceeded);
  EXPECT_TRUE(run.closed);
  const auto size = std::filesystem::file_size(data_);
  ASSERT_FALSE(run.seen.empty());
  for (std::size_t i = 0; i + 1 < run.seen.size(); ++i) {
    EXPECT_EQ(run.seen[i], std::min<std::uint64_t>((i + 1) * kBlock, size));
  }
  EXPECT_EQ(run.seen.back(), size);
  EXPECT_EQ(std::filesystem::file_size(output_), size / kRecordBytes * kRowBytes);
}

std::string RingName(const ::testing::TestParamInfo<std::size_t>& info) {
  return info.param == 0 ? "OwnRing" : "Ring" + std::to_string(info.param);
}

INSTANTIATE_TEST_SUITE_P(Rings, OverlappedIoTest, ::testing::Values(0, 1), RingName);

}  // namespace
}  // namespace kolvarin

// The engine against the plain whole-buffer model, on many generated inputs.
#include <algorithm>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertRecords.h"
#include "EngineRun.h"
#include "PlainModel.h"
#include "SettableSwitches.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

class Generator {
 public:
  explicit Generator(unsigned seed, std::size_t edge = 512) : edge_(edge), random_(seed) {}

  int Below(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(random_); }
  bool OneIn(int n) { return Below(n) == 0; }

  // Mostly digits, with other bytes, NUL, Ctrl-Z and CR mixed in.
  std::string Definition() {
    std::string line;
    const int fields = Below(6) == 0 ? Below(300) : Below(24);
    for (int i = 0; i < fields; ++i) {
      switch (Below(20)) {
        case 0:
          line += '\0';
          break;
        case 1:
          line += '\x1a';
          break;
        case 2:
          line += '\r';
          break;
        case 3:
          line += static_cast<char>(Below(256));
          break;
        case 4:
          line += 'x';
          break;
        default:
          line += static_cast<char>('0' + Below(10));
      }
    }
    if (!OneIn(4)) line += OneIn(2) ? "\r\n" : "\n";
    if (OneIn(3)) line += "123\n";
    return line;
  }

  // Records of about the layout's length, some short, some long, with awkward bytes anywhere,
  // and now and then a run that lands on the buffer's edges.
  std::string Data() {
    std::string data;
    const int records = Below(8) == 0 ? Below(400) : Below(20);
    for (int r = 0; r < records; ++r) {
      const int length = Below(40);
      for (int i = 0; i < length; ++i) data += Byte();
      switch (Below(5)) {
        case 0:
          data += "\r\n";
          break;
        case 1:
          data += '\r';
          break;
        case 2:
          break;
        default:
          data += '\n';
      }
      if (OneIn(30)) {
        const std::size_t edge = (data.size() / edge_ + 1) * edge_ - 1 + Below(3);
        data.resize(edge, ' ');
        data += OneIn(2) ? '\r' : '\x1a';
      }
    }
    return data;
  }

 private:
  char Byte() {
    switch (Below(16)) {
      case 0:
        return ' ';
      case 1:
        return '.';
      case 2:
        return '\0';
      case 3:
        return static_cast<char>(0x80 + Below(128));
      case 4:
        return OneIn(8) ? '\x1a' : '\r';
      case 5:
        return ',';
      default:
        return static_cast<char>('0' + Below(75));
    }
  }

  std::size_t edge_;
  std::mt19937 random_;
};

// Each of the converter's paths, forced, against the model, with the streams' own buffers and
// with small ones, whose edges little data meets: one smaller than many records, and one odd.
class ConvertRecordsPropertyTest
    : public ::testing::TestWithParam<std::tuple<ConverterPath, std::size_t>> {
 protected:
  const test::Switches switches_{std::get<0>(GetParam()), std::get<1>(GetParam())};
  std::size_t BufferSize() const {
    const std::size_t size = std::get<1>(GetParam());  // 0: the streams' own
    return size != 0 ? size : TextStream::kBufferSize;
  }
};

TEST_P(ConvertRecordsPropertyTest, MatchesThePlainModel) {
  test::TempDir dir;
  // Edges of the large buffers are met by the test below, with the small ones.
  Generator generate(20261215, std::min<std::size_t>(BufferSize(), 4096));
  for (int i = 0; i < 3000; ++i) {
    const std::string definition = generate.Definition();
    const std::string data = generate.Data();
    const char separator = generate.OneIn(2) ? ',' : '\t';
    const auto run = test::ConvertThroughFiles(dir, data, definition, separator);
    ASSERT_EQ(run.output, model::Convert(data, definition, separator))
        << "case " << i << ", definition " << ::testing::PrintToString(definition) << ", data "
        << ::testing::PrintToString(data);
    ASSERT_EQ(run.status, kConvertSucceeded);
  }
}

// Records of a fixed layout placed so that they meet the end of the first buffer at every point
// that matters: a record ending exactly at it, one byte before or after it, and a record
// whose LF comes one byte early or late there. Leading CRs, which reading drops, move the records
// against the buffer's end.
TEST_P(ConvertRecordsPropertyTest, RecordsAtTheBufferEdgeMatchThePlainModel) {
  const std::size_t edge = BufferSize();
  if (edge > 4096) GTEST_SKIP() << "the small buffers meet the same edges with far less data";
  const std::string nines(56, '9');
  const std::string layouts[] = {"000\n",  // widths summing to 0
                                 "1\n",
                                 "96\n",
                                 "97\n",
                                 "98\n",
                                 nines + "7",                  // 511
                                 nines + "8",                  // 512
                                 std::string(20, '9') + "\n",  // all fields of width 9
                                 std::string(254, '1') + "\n",
                                 std::string(255, '9'),  // 255 fields
                                 "35191724683951276489\r\n"};
  test::TempDir dir;
  Generator generate(512, edge);
  for (const std::string& definition : layouts) {
    std::size_t width = 0;
    for (char c : definition) width += c >= '0' && c <= '9' ? static_cast<std::size_t>(c - '0') : 0;
    const std::size_t record = width + 1;
    std::vector<std::size_t> shifts{0, 1, 2};
    const long size = static_cast<long>(edge);
    for (std::size_t k : {std::size_t{1}, std::size_t{2}, edge / record}) {
      for (int delta : {-1, 0, 1}) {
        const long shift = size - static_cast<long>(k * record) + delta;
        if (k > 0 && shift >= 0 && shift < size) shifts.push_back(static_cast<std::size_t>(shift));
      }
    }
    for (const std::size_t shift : shifts) {
      for (const int fault :
           {0, -1, 1}) {  // the LF of the record at the edge: in place, early, late
        std::string data(shift, '\r');
        const std::size_t atEdge = shift <= edge ? (edge - shift) / record : 0;
        for (std::size_t r = 0; r < atEdge + 4; ++r) {
          std::size_t length = width;
          if (r == atEdge) length = fault < 0 && width > 0 ? width - 1 : width + (fault > 0);
          for (std::size_t i = 0; i < length; ++i) {
            const char bytes[] = {'1', '2', ' ', '.', 'A', ',', '\x88', '\0'};
            data += bytes[generate.Below(8)];
          }
          data += generate.OneIn(3) ? "\r\n" : "\n";
        }
        const auto run = test::ConvertThroughFiles(dir, data, definition, ',');
        ASSERT_EQ(run.output, model::Convert(data, definition, ','))
            << "width " << width << ", shift " << shift << ", fault " << fault;
      }
    }
  }
}

std::string PathAndBufferName(
    const ::testing::TestParamInfo<std::tuple<ConverterPath, std::size_t>>& info) {
  static const char* const kNames[] = {"WholeRecords", "Fields", "Bytes"};
  const std::size_t size = std::get<1>(info.param);
  return std::string(kNames[static_cast<int>(std::get<0>(info.param))]) +
         (size == 0 ? "" : "Buffer" + std::to_string(size));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ConvertRecordsPropertyTest,
    ::testing::Combine(::testing::Values(ConverterPath::kWholeRecords, ConverterPath::kFields,
                                         ConverterPath::kBytes),
                       ::testing::Values(std::size_t{0}, std::size_t{512}, std::size_t{61})),
    PathAndBufferName);

TEST(ReadRulesPropertyTest, StreamMatchesThePlainModel) {
  test::TempDir dir;
  Generator generate(7);
  for (int i = 0; i < 500; ++i) {
    const std::string file = generate.Data();
    const auto stream = TextStream::OpenRead(dir.Write("in", file));
    ASSERT_TRUE(stream);
    std::string delivered;
    char buffer[64];
    for (int taken;
         (taken = stream->GetString(buffer, 1 + generate.Below(60))) != TextStream::kNoString;) {
      delivered.append(buffer, static_cast<std::size_t>(taken));
      if (generate.OneIn(4) && !stream->AtEnd()) delivered += static_cast<char>(stream->GetChar());
    }
    ASSERT_EQ(delivered, model::ReadRules(file)) << "case " << i;
  }
}

}  // namespace
}  // namespace kolvarin

// The engine against the plain whole-buffer model, on many generated inputs.
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "BufferedFields.h"
#include "ConvertRecords.h"
#include "EngineRun.h"
#include "PlainModel.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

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
  // and now and then a run that lands on the 512-byte buffer edges.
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
        const std::size_t edge = (data.size() / 512 + 1) * 512 - 1 + Below(3);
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

  std::mt19937 random_;
};

// Each of the converter's paths, forced, against the model.
class ConvertRecordsPropertyTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { EnableVectorFields(GetParam()); }
  void TearDown() override { EnableVectorFields(true); }
};

TEST_P(ConvertRecordsPropertyTest, MatchesThePlainModel) {
  testing::TempDir dir;
  Generator generate(20261215);
  for (int i = 0; i < 3000; ++i) {
    const std::string definition = generate.Definition();
    const std::string data = generate.Data();
    const char separator = generate.OneIn(2) ? ',' : '\t';
    const auto run = testing::ConvertThroughFiles(dir, data, definition, separator);
    ASSERT_EQ(run.output, model::Convert(data, definition, separator))
        << "case " << i << ", definition " << ::testing::PrintToString(definition) << ", data "
        << ::testing::PrintToString(data);
    ASSERT_EQ(run.status, kConvertSucceeded);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, ConvertRecordsPropertyTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Vector" : "ByteByByte"; });

TEST(ReadRulesPropertyTest, StreamMatchesThePlainModel) {
  testing::TempDir dir;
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

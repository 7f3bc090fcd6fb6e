// The outputs read by the clients they are for, with the README's own snippets: PSPP (as SPSS
// reads the same syntax) for "sas->spss", Python's csv module for "sas->csv".
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "FakeWindow.h"
#include "TempDir.h"

namespace kolvarin {
namespace {

using test::FakeWindow;
using test::ReadFileBytes;
using test::TempDir;

// Survey records in Shift-JIS: id, name (three characters), sex, age (one blank), a score with a
// decimal point.
constexpr char kSurvey[] =
    "001\x8d\xb2\x93\xa1\x88\xea"
    "134 12.5\r\n"
    "002\x97\xe9\x96\xd8\x89\xd4"
    "207100.0\r\n"
    "003\x8d\x82\x8b\xb4\x81\x40"
    "1    3.7\r\n";
constexpr char kLayout[] = "36125\r\n";

// The README's fenced block of that language, as it stands there.
std::string Snippet(const std::string& language) {
  const std::string readme = ReadFileBytes(KOLVARIN_README);
  const std::string fence = "```" + language + "\n";
  const std::size_t start = readme.find(fence);
  if (start == std::string::npos) return {};
  const std::size_t body = start + fence.size();
  return readme.substr(body, readme.find("```", body) - body);
}

// Runs the command line in `folder`; its exit status, and what it printed in `output`.
int RunIn(const std::string& folder, const std::string& command, std::string& output) {
  const std::string log = folder + "/run.log";
  const int status =
      std::system(("cd '" + folder + "' && " + command + " >'" + log + "' 2>&1").c_str());
  output = ReadFileBytes(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null").c_str()) == 0;
}

class StatisticsPackagesTest : public ::testing::Test {
 protected:
  // The program's own output of the survey by that method, under that name.
  void Convert(const char* method, const char* name) {
    FakeWindow window;
    window.method = method;
    window.data = dir_.Write("survey.dat", kSurvey);
    window.definition = dir_.Write("survey.def", kLayout);
    window.savePath = dir_.PathOf(name);
    RunConversionCommand(window);
    ASSERT_EQ(window.messages, std::vector<std::string>{"complete!"});
  }

  // Writes the README's block of that language to `file` beside the outputs, runs `command` on it
  // there, and returns what it printed; a missing block or a failed run fails the test.
  std::string RunReadmeSnippet(const std::string& language, const std::string& file,
                               const std::string& command) {
    const std::string snippet = Snippet(language);
    EXPECT_FALSE(snippet.empty()) << "no " << language << " block in the README";
    dir_.Write(file, snippet);
    std::string printed;
    EXPECT_EQ(RunIn(dir_.path(), command, printed), 0) << printed;
    return printed;
  }

  TempDir dir_;
};

TEST_F(StatisticsPackagesTest, PsppReadsTheSpssOutputWithEveryValueRightAndNoWarning) {
  if (!Installed("pspp")) GTEST_SKIP() << "pspp is not installed (./scripts/test installs it)";
  Convert("sas->spss", "survey-spss.dat");
  const std::string printed =
      RunReadmeSnippet("spss", "read.sps", "pspp -O format=csv -o list.csv read.sps");
  const std::string listed = ReadFileBytes(dir_.PathOf("list.csv"));
  for (const std::string& said : {printed, listed}) {
    EXPECT_EQ(said.find("warning"), std::string::npos) << said;
    EXPECT_EQ(said.find("error"), std::string::npos) << said;
  }
  EXPECT_EQ(listed,
            "Table: Data List\n"
            "id,name,sex,age,score\n"
            "1,佐藤一,1,34,12.5\n"
            "2,鈴木花,2,7,100.0\n"
            "3,高橋　,1,.,3.7\n");
}

TEST_F(StatisticsPackagesTest, PythonsCsvModuleReadsTheCsvOutput) {
  if (!Installed("python3")) GTEST_SKIP() << "python3 is not installed";
  Convert("sas->csv", "survey.csv");
  EXPECT_EQ(RunReadmeSnippet("python", "read.py", "PYTHONIOENCODING=utf-8 python3 read.py"),
            "['001', '佐藤一', '1', '34', '125']\n"
            "['002', '鈴木花', '2', '07', '1000']\n"
            "['003', '高橋\\u3000', '1', '', '37']\n");
}

}  // namespace
}  // namespace kolvarin

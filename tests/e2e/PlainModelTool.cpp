// The plain conversion model as a command, for the end-to-end tests, which judge the real
// program's output from outside it:
//   kolvarin_plain_model DATA DEFINITION csv|spss
// writes the expected output file's bytes to standard output.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "PlainModel.h"

namespace {

bool ReadWhole(const char* path, std::string& bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[3], "csv") != 0 && std::strcmp(argv[3], "spss") != 0)) {
    std::fputs("usage: kolvarin_plain_model DATA DEFINITION csv|spss\n", stderr);
    return 2;
  }
  std::string data, definition;
  if (!ReadWhole(argv[1], data) || !ReadWhole(argv[2], definition)) {
    std::perror("kolvarin_plain_model");
    return 1;
  }
  const char separator = std::strcmp(argv[3], "csv") == 0 ? ',' : '\t';
  const std::string output = kolvarin::model::Convert(data, definition, separator);
  return std::fwrite(output.data(), 1, output.size(), stdout) == output.size() ? 0 : 1;
}

// One press of "変換" with the real engine and file seam, for tests that run it as other users:
//   kolvarin_convert DATA DEFINITION OUTPUT
// converts with "sas->csv" and prints the message the window would show.
#include <cstdio>

#include "FakeWindow.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: kolvarin_convert DATA DEFINITION OUTPUT\n", stderr);
    return 2;
  }
  kolvarin::test::FakeWindow window;
  window.method = "sas->csv";
  window.data = argv[1];
  window.definition = argv[2];
  window.savePath = argv[3];
  kolvarin::test::RunConversionCommand(window);
  for (const std::string& message : window.messages) std::printf("%s\n", message.c_str());
  return 0;
}

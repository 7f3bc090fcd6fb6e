// One conversion and nothing else, for counting instructions under callgrind.
//   kolvarin_convert_once write-data DATA DEFINITION MEGABYTES
//                         [blank-heavy|random-widths|short-records]
//   kolvarin_convert_once convert DATA DEFINITION OUTPUT [watched]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchData.h"
#include "ConvertRecords.h"

namespace {

// Counts the reports, as cheaply as a watcher can.
class CountingWatcher : public kolvarin::TextStream::Watcher {
 public:
  // Returning true lets the conversion run to its end, so a watched run does the same work as an
  // unwatched one plus the reports.
  bool GoOn(std::uint64_t) override {
    ++reports;
    return true;
  }
  std::uint64_t reports = 0;
};

}  // namespace

// The two modes are separate runs, so that making the data is not counted with the conversion. The
// exit status is 0 for success, 1 for a failure and 2 for a command line that fits neither mode.
int main(int argc, char** argv) {
  using kolvarin::TextStream;
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "write-data") == 0) {
    using kolvarin::bench::Shape;
    const char* name = argc == 6 ? argv[5] : "";
    // A missing or unknown name falls through to the survey shape.
    const Shape shape = std::strcmp(name, "blank-heavy") == 0     ? Shape::kBlankHeavy
                        : std::strcmp(name, "random-widths") == 0 ? Shape::kRandomWidths
                        : std::strcmp(name, "short-records") == 0 ? Shape::kShortRecords
                                                                  : Shape::kSurvey;
    // The shift turns megabytes into bytes: 200 becomes 209715200.
    kolvarin::bench::WriteData(argv[2], std::strtoull(argv[4], nullptr, 10) << 20, shape);
    FILE* definition = std::fopen(argv[3], "wb");
    if (definition == nullptr) return 1;
    // The line must come from the same shape as the data, or the fields would be cut at the wrong
    // places.
    std::fputs(kolvarin::bench::DefinitionLine(shape).c_str(), definition);
    // Closing writes out what stdio still buffers, so a full disk may show only here.
    return std::fclose(definition) == 0 ? 0 : 1;
  }
  if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "convert") == 0) {
    const auto data = TextStream::OpenRead(argv[2]);
    const auto definition = TextStream::OpenRead(argv[3]);
    const auto output = TextStream::OpenWrite(argv[4]);
    if (!data || !definition || !output) return 1;
    CountingWatcher watcher;
    // A sixth argument, whatever its text, attaches the watcher.
    if (argc == 6) data->Watch(&watcher);
    // The flush is tried only after a conversion that returned 0, and its failure also fails the
    // run.
    const bool ok =
        kolvarin::ConvertRecords(*data, *output, *definition, ',') == 0 && output->Flush();
    return ok ? 0 : 1;
  }
  std::fprintf(stderr, "usage: see the top of ConvertOnce.cpp\n");
  return 2;
}

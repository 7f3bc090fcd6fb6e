/*
 * Runs the converter over real files and gathers its status, the flush result and the output
 * bytes; data held in memory is saved to files first and then takes the same route.
 */
#include "EngineRun.h"

#include <filesystem>
#include <stdexcept>

namespace kolvarin::test {

EngineRun ConvertPaths(const std::string& dataPath, const std::string& definitionPath,
                       const std::string& outputPath, char separator) {
  EngineRun run;
  {
    // The streams live only in this block, so the output is closed before it is read back below.
    const auto data = TextStream::OpenRead(dataPath);
    const auto definition = TextStream::OpenRead(definitionPath);
    const auto output = TextStream::OpenWrite(outputPath);
    if (!data || !definition || !output) throw std::runtime_error("cannot open the test files");
    run.status = ConvertRecords(*data, *output, *definition, separator);
    run.flushed = output->Flush();
  }
  // Reading a FIFO or device could block or never end, so for those the output stays empty.
  if (std::filesystem::is_regular_file(Native(outputPath))) run.output = ReadFileBytes(outputPath);
  return run;
}

// The file names are fixed, so calls sharing a directory must not overlap.
EngineRun ConvertThroughFiles(const TempDir& dir, std::string_view data,
                              std::string_view definition, char separator) {
  return ConvertPaths(dir.Write("data.dat", data), dir.Write("layout.def", definition),
                      dir.PathOf("out.csv"), separator);
}

}  // namespace kolvarin::test

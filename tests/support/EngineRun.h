#pragma once

#include <string>
#include <string_view>

#include "ConvertRecords.h"
#include "TempDir.h"

namespace kolvarin::test {

struct EngineRun {
  ConvertStatus status = kConvertSucceeded;
  bool flushed = false;  // every output byte reached the file
  std::string output;    // the output file's bytes after closing
};

// Writes the two input files into `dir`, converts them through real streams, closes everything.
EngineRun ConvertThroughFiles(const TempDir& dir, std::string_view data,
                              std::string_view definition, char separator);

// The same over files that already exist; `outputPath` is not read back when it is not regular.
EngineRun ConvertPaths(const std::string& dataPath, const std::string& definitionPath,
                       const std::string& outputPath, char separator);

}  // namespace kolvarin::test

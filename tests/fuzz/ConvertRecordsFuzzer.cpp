// Feeds arbitrary definition and data bytes, through files, to ConvertRecords and compares the
// output with the plain model. Input: one byte for the separator (bit 0), the fastest path
// allowed (bits 1 and 2: whole records, fields, bytes, bytes) and the streams' buffer size (bits 3
// and 4: their own, or small ones whose edges short inputs meet), two for the definition's length,
// the definition, then the data.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "EngineRun.h"
#include "PlainModel.h"
#include "SettableSwitches.h"
#include "TempDir.h"
#include "TextStream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 3) return 0;
  static const kolvarin::test::TempDir dir;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  const char separator = (bytes[0] & 1) != 0 ? '\t' : ',';
  static constexpr kolvarin::ConverterPath kPaths[] = {
      kolvarin::ConverterPath::kWholeRecords, kolvarin::ConverterPath::kFields,
      kolvarin::ConverterPath::kBytes, kolvarin::ConverterPath::kBytes};
  kolvarin::test::ForceConverterPath(kPaths[bytes[0] >> 1 & 3]);
  static constexpr std::size_t kBufferSizes[] = {0, 512, 61, 7};
  kolvarin::test::UseStreamBufferSize(kBufferSizes[bytes[0] >> 3 & 3]);
  const std::size_t definitionLength =
      std::min<std::size_t>((bytes[1] | bytes[2] << 8) % 1024, size - 3);
  const std::string_view definition = input.substr(3, definitionLength);
  const std::string_view data = input.substr(3 + definitionLength);

  const auto run = kolvarin::test::ConvertThroughFiles(dir, data, definition, separator);
  if (run.status != kolvarin::kConvertSucceeded || !run.flushed ||
      run.output != kolvarin::model::Convert(data, definition, separator)) {
    std::fprintf(stderr, "engine and model disagree\n");
    std::abort();
  }
  return 0;
}

#pragma once

namespace kolvarin {

// The converter's paths, fastest first. Each gives the same bytes as the next; the byte-by-byte
// path defines them. Tests force each in turn to compare it with the plain model.
enum class ConverterPath {
  kWholeRecords,       // with the widest instructions the processor has
  kWholeRecordsSsse3,  // the same with 16-byte instructions only, as older processors run it
  kFields,
  kBytes
};

}  // namespace kolvarin

#pragma once

namespace kolvarin {

// The converter's paths, fastest first. Each gives the same bytes as the next; the byte-by-byte
// path defines them. Tests force each in turn to compare it with the plain model.
enum class ConverterPath {
  kWholeRecords,  // a whole record in a few 16-byte steps
  kFields,        // a field in one 16-byte step
  kBytes
};

}  // namespace kolvarin

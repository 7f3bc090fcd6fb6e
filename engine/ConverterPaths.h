#pragma once

namespace kolvarin {

// The converter's paths, fastest first. Each gives the same bytes as the next; the byte-by-byte
// path defines them. Tests force each in turn to compare it with the plain model.
enum class ConverterPath { kWholeRecords, kFields, kBytes };

// The fastest path the converter may take from now on; kWholeRecords, all of them, by default.
void ForceConverterPath(ConverterPath path);
ConverterPath FastestConverterPath();

}  // namespace kolvarin

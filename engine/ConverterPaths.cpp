/*
 * Keeps the path that ForceConverterPath sets and FastestConverterPath reports, kWholeRecords
 * until then.
 */
#include "ConverterPaths.h"

namespace kolvarin {

namespace {
ConverterPath fastestPath = ConverterPath::kWholeRecords;
}

void ForceConverterPath(ConverterPath path) { fastestPath = path; }

ConverterPath FastestConverterPath() { return fastestPath; }

}  // namespace kolvarin

// The engine's switches in the program itself: the defaults, and no state to keep.
#include "EngineSwitches.h"

namespace kolvarin::switches {

std::size_t StreamBufferSize() { return 0; }
ConverterPath FastestConverterPath() { return ConverterPath::kWholeRecords; }
bool PlainReadRules() { return false; }

}  // namespace kolvarin::switches

#pragma once

#include <cstddef>

#include "ConverterPaths.h"

namespace kolvarin {

// What the engine asks of the build it is linked into, so that tests can meet every buffer edge
// with little data and compare every path with the others. The program is linked with the
// defaults (DefaultSwitches.cpp), the tests and the benchmark with what they set
// (SettableSwitches.cpp).
namespace switches {
std::size_t StreamBufferSize();  // the streams' block size, 0 for their own
ConverterPath FastestConverterPath();
bool PlainReadRules();  // true: the reading rules byte by byte, whatever the processor has
}  // namespace switches

}  // namespace kolvarin

#pragma once

#include <cstddef>

#include "ConverterPaths.h"

namespace kolvarin {

// What the engine asks of the build it is linked into, so that tests can meet every buffer edge
// with little data and compare every path with the others. The program is linked with the
// defaults (ProgramSwitches.cpp), the tests with what they set (TestSwitches.cpp).
namespace switches {
std::size_t StreamBufferSize();  // the streams' block size, 0 for their own
ConverterPath FastestConverterPath();
bool PlainReadRules();       // true: the reading rules byte by byte, whatever the processor has
}  // namespace switches

// Test builds only: what the engine is told from now on.
namespace testing {
void UseStreamBufferSize(std::size_t size);  // 0: the streams' own
void ForceConverterPath(ConverterPath path);
void UsePlainReadRules(bool plain);
}  // namespace testing

}  // namespace kolvarin

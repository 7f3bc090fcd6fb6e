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
std::size_t IoRingBlocks();  // the overlapped I/O's blocks ahead and behind, 0 for its own
}  // namespace switches

// Test builds only: what the engine is told from now on.
namespace testing {
void UseStreamBufferSize(std::size_t size);  // 0: the streams' own
void ForceConverterPath(ConverterPath path);
void UsePlainReadRules(bool plain);
// n blocks read ahead and n - 1 written behind the one being filled; 1 leaves nothing in reserve,
// so every block passes between the converter and the I/O thread while the other side may be at
// the same file. 0: its own.
void UseIoRingBlocks(std::size_t n);
}  // namespace testing

}  // namespace kolvarin

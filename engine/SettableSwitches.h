#pragma once

#include <cstddef>

#include "EngineSwitches.h"

namespace kolvarin {

// Test builds only: what the engine is told from now on.
namespace test {
void UseStreamBufferSize(std::size_t size);  // 0: the streams' own
void ForceConverterPath(ConverterPath path);
void UsePlainReadRules(bool plain);
}  // namespace test

}  // namespace kolvarin

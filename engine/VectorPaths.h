#pragma once

#include <cstddef>

namespace kolvarin {

// Whether this build has the vector paths (engine/x86/), which CMake builds for x86 processors
// only. Without them the converter goes field by field and the reading rules byte by byte, and
// nothing of the paths is compiled: they are named only where this is true.
#ifdef KOLVARIN_VECTOR_PATHS
inline constexpr bool kVectorPaths = true;
#else
inline constexpr bool kVectorPaths = false;
#endif

// The reading rules with AVX2 where the processor has it and the switches allow it (see
// engine/x86/ReadRules.cpp), else byte by byte.
std::size_t ApplyReadRulesVector(const char* from, std::size_t size, char* to, bool& ended);

}  // namespace kolvarin

#pragma once

#include <cstddef>

namespace kolvarin {

// The bytes the reading rules look for.
inline constexpr char kCarriageReturn = '\r';
inline constexpr char kEndMarker = '\x1a';

// Copies the bytes read from a file, [from, from + size), to `to` under the reading rules: every
// CR is dropped, and the first Ctrl-Z ends the data (`ended` is then set). Returns how many bytes
// it stored. `to` has room for `size` bytes and must not overlap `from`.
std::size_t ApplyReadRules(const char* from, std::size_t size, char* to, bool& ended);

// The same one byte at a time, storing from `to + out` on; returns the bytes stored in all. The
// rules' definition, and what the vector code finishes a block with.
std::size_t ApplyReadRulesByteByByte(const char* from, std::size_t size, char* to, std::size_t out,
                                     bool& ended);

}  // namespace kolvarin

#pragma once

#include <cstddef>

namespace kolvarin {

// Copies the bytes read from a file, [from, from + size), to `to` under the reading rules: every
// CR is dropped, and the first Ctrl-Z ends the data (`ended` is then set). Returns how many bytes
// it stored. `to` has room for `size` bytes and must not overlap `from`.
std::size_t ApplyReadRules(const char* from, std::size_t size, char* to, bool& ended);

}  // namespace kolvarin

#pragma once

#include <cstdint>
#include <string>

namespace kolvarin::bench {

// The widths of the benchmark's 20 fields, 1 to 9 bytes.
inline constexpr char kDefinitionLine[] = "35191724683951276489\r\n";
inline constexpr int kFields = 20;

// Writes about `bytes` of records with digits, spaces, decimal points, letters, Shift-JIS pairs
// and blank fields, CR LF line ends; the same bytes every time.
void WriteData(const std::string& path, std::uint64_t bytes);

}  // namespace kolvarin::bench

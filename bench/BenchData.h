#pragma once

#include <cstdint>
#include <string>

namespace kolvarin::bench {

// The widths of the benchmark's 20 fields, 1 to 9 bytes.
inline constexpr char kDefinitionLine[] = "35191724683951276489\r\n";
inline constexpr int kFields = 20;

// The benchmark's records: digits, spaces, decimal points, letters, Shift-JIS pairs and blank
// fields; records of that layout where a fifth of the bytes are spaces and full stops, scattered;
// records as blank as those, of a layout of 20 widths drawn at random; or the benchmark's records
// with one in eight 1 to 3 bytes short, as from a tool that trims trailing blanks.
enum class Shape { kSurvey, kBlankHeavy, kRandomWidths, kShortRecords };

// The definition file's first line, with its CR LF, for records of that shape.
std::string DefinitionLine(Shape shape);

// Writes about `bytes` of records of that shape with CR LF line ends; the same bytes every time.
void WriteData(const std::string& path, std::uint64_t bytes, Shape shape = Shape::kSurvey);

}  // namespace kolvarin::bench

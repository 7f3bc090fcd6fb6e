#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kolvarin {

// One entry of a dialog's filter "text|pattern|text|pattern": the text shown and its patterns,
// ";" between them in the filter. A text with no pattern after it is no entry.
struct FilterEntry {
  std::string text;
  std::vector<std::string> patterns;
};
std::vector<FilterEntry> ParseFilter(std::string_view filter);

// The extension an entry stands for, as "dat" for "*.dat"; empty when its first pattern is no
// plain "*.extension".
std::string ExtensionOf(const FilterEntry& entry);

// An entry's text without its patterns: "SASデータファイル(*.dat)" names the kind
// "SASデータファイル".
std::string KindOf(const FilterEntry& entry);

}  // namespace kolvarin

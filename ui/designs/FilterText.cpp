/*
 * Splits a dialog's filter into entries and derives an extension and a kind name from an entry.
 * ParseFilter cuts at each "|" and hands every second piece to PatternsOf, which cuts at ";". The
 * results are copies, so the filter's text need not outlive them.
 */
#include "FilterText.h"

namespace kolvarin {

namespace {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::vector<std::string> PatternsOf(std::string_view patterns) {
  std::vector<std::string> list;
  while (!patterns.empty()) {
    const auto end = patterns.find(';');
    const std::string_view pattern = Trimmed(patterns.substr(0, end));
    if (!pattern.empty()) list.emplace_back(pattern);
    // npos + 1 wraps to 0 and would remove nothing, so without this break the last pattern would
    // be added forever.
    if (end == std::string_view::npos) break;
    patterns.remove_prefix(end + 1);
  }
  return list;
}

}  // namespace

std::vector<FilterEntry> ParseFilter(std::string_view filter) {
  std::vector<FilterEntry> entries;
  for (;;) {
    const auto textEnd = filter.find('|');
    if (textEnd == std::string_view::npos) break;
    const std::string_view text = filter.substr(0, textEnd);
    filter.remove_prefix(textEnd + 1);
    const auto patternsEnd = filter.find('|');
    entries.push_back({std::string(text), PatternsOf(filter.substr(0, patternsEnd))});
    if (patternsEnd == std::string_view::npos) break;
    filter.remove_prefix(patternsEnd + 1);
  }
  return entries;
}

std::string ExtensionOf(const FilterEntry& entry) {
  if (entry.patterns.empty()) return {};
  const std::string_view first = entry.patterns.front();
  // "*." is too short to name an extension; "*.*" passes here and is refused for its wildcard
  // below.
  if (!first.starts_with("*.") || first.size() < 3) return {};
  const std::string_view extension = first.substr(2);
  if (extension.find_first_of("*?") != std::string_view::npos) return {};
  return std::string(extension);
}

std::string KindOf(const FilterEntry& entry) {
  const std::string_view text = entry.text;
  // A "(" at the very start keeps the whole text, which would otherwise be cut to nothing.
  const auto open = text.find('(');
  return std::string(
      Trimmed(open != std::string_view::npos && open > 0 ? text.substr(0, open) : text));
}

}  // namespace kolvarin

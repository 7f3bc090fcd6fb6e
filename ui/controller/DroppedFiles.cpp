/*
 * Sorts a drop into data and definition file by name suffix, refusing the whole drop if one entry
 * does not fit.
 */
#include "DroppedFiles.h"

namespace kolvarin {

bool IsDefinitionFileName(std::string_view path) {
  constexpr std::string_view kSuffix = ".def";
  if (path.size() < kSuffix.size()) return false;
  const std::string_view end = path.substr(path.size() - kSuffix.size());
  for (std::size_t i = 0; i < kSuffix.size(); ++i) {
    // Folds ASCII letters only, so "A.DEF" matches whatever the locale.
    const char c = end[i] >= 'A' && end[i] <= 'Z' ? static_cast<char>(end[i] - 'A' + 'a') : end[i];
    if (c != kSuffix[i]) return false;
  }
  return true;
}

std::optional<DropTargets> SortDroppedFiles(std::span<const DroppedFile> files) {
  if (files.empty() || files.size() > 2) return {};
  DropTargets targets;
  for (const DroppedFile& file : files) {
    if (file.path.empty() || file.isFolder) return {};
    std::string& slot = IsDefinitionFileName(file.path) ? targets.definitionFile : targets.dataFile;
    // Two names of one kind, such as a.csv and b.csv, collide here.
    if (!slot.empty()) return {};
    slot = file.path;
  }
  return targets;
}

}  // namespace kolvarin

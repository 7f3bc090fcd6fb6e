#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kolvarin {

// One file of a drop, as the window system hands it over.
struct DroppedFile {
  std::string path;  // UTF-8; empty when it is no file of this machine
  bool isFolder = false;
};

// Where a drop goes: the data file, the definition file, or both; an empty path leaves its edit.
struct DropTargets {
  std::string dataFile;
  std::string definitionFile;
};

// One or two plain local files, each going where its name says, never both to the same place: a
// name ending in ".def", in any case, is a definition file, anything else a data file. Any other
// drop yields nothing.
std::optional<DropTargets> SortDroppedFiles(std::span<const DroppedFile> files);

bool IsDefinitionFileName(std::string_view path);

}  // namespace kolvarin

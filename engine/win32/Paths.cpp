/*
 * Cuts Windows paths into folder and name as plain text, without asking the system whether
 * anything exists there.
 */
#include "Paths.h"

#include <string>

namespace kolvarin::platform {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A colon ends the prefix too, so "C:a.txt" gives 2; a path ending in a separator gives its size,
// an empty name.
std::size_t NameStart(const std::string& path) {
  std::size_t start = path.size();
  while (start > 0 && !IsSeparator(path[start - 1]) && path[start - 1] != ':') --start;
  return start;
}

}  // namespace

std::string NameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderPart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return {};
  // A root keeps its separator: "C:\a" gives "C:\", since "C:" alone means the drive's current
  // folder.
  const bool root = separator == 0 || (separator == 2 && path[1] == ':');
  return path.substr(0, root ? separator + 1 : separator);
}

std::string SiblingPath(const std::string& path, const std::string& name) {
  return path.substr(0, NameStart(path)) + name;
}

}  // namespace kolvarin::platform

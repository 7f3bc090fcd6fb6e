/*
 * Splits paths at their last slash by text alone, without asking the file system; SiblingPath
 * builds on FolderOf to name a neighbour.
 */
#include "Paths.h"

#include "HostCalls.h"

namespace kolvarin::platform {

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empty for a bare name, where FolderOf gives "."; "/a" gives "/" and "b/c" gives "b".
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash == 0 ? 1 : slash);
}

std::string SiblingPath(const std::string& path, const std::string& name) {
  return FolderOf(path) + "/" + name;
}

}  // namespace kolvarin::platform

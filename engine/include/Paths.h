#pragma once

#include <string>

// Paths cut as the host's file system cuts them; nothing here touches a file.
namespace kolvarin::platform {

// The last part of the path.
std::string NameOf(const std::string& path);
// The folder part of the path, a root keeping its separator; empty when the path has none.
std::string FolderPart(const std::string& path);
// The path of a file of another name in the same folder.
std::string SiblingPath(const std::string& path, const std::string& name);

}  // namespace kolvarin::platform

#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kolvarin::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string PathOf(std::string_view name) const;
  // Writes `contents` to a file of that name and returns its path.
  std::string Write(std::string_view name, std::string_view contents) const;

 private:
  std::string path_;
};

// Test paths are UTF-8 strings, as the engine takes them; this is the same path for the standard
// library, which on Windows would read a plain string in the ANSI code page.
std::filesystem::path Native(const std::string& path);

// The path with every "/" turned into "\\", as a Windows user types it.
std::string Backslashed(std::string path);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, std::string_view contents);

// The names in a folder, sorted.
std::vector<std::string> FolderEntries(const std::string& path);

// How many descriptors (on Windows: handles) this process holds open now (-1 where /proc is
// missing); and, on POSIX, how many of them are on files under `folder`.
int OpenDescriptorCount();
int OpenDescriptorCountUnder(const std::string& folder);

}  // namespace kolvarin::test

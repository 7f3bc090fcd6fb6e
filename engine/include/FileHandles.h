#pragma once

#include <cstdint>
#include <string>

// The engine's handles on files and folders, as the streams and the safe output hold them; the
// calls on them are the engine's own (PlatformFiles.h).
namespace kolvarin::platform {

using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;

// Closes the handle it holds when it goes.
class OwnedFile {
 public:
  OwnedFile() = default;
  explicit OwnedFile(FileHandle file) : file_(file) {}
  OwnedFile(OwnedFile&& other) noexcept : file_(other.Release()) {}
  OwnedFile& operator=(OwnedFile&& other) noexcept;
  ~OwnedFile();
  FileHandle Get() const { return file_; }
  FileHandle Release() {
    const FileHandle file = file_;
    file_ = kNoFile;
    return file;
  }

 private:
  FileHandle file_ = kNoFile;
};

// Which file a name led to: on Linux its device and inode, on Windows its volume and file ID.
struct FileIdentity {
  std::uint64_t device = 0, node = 0;
  bool operator==(const FileIdentity&) const = default;
};

// Where an output is replaced: the folder its name is in, held from the moment its links were
// followed until its rename, and that name. On Linux every later step works relative to the
// folder's descriptor, so that what is renamed around it meanwhile changes nothing; Windows, which
// has no such calls, works by the path.
struct Place {
  OwnedFile folder;  // Linux: the folder, opened to be looked in; Windows: none
  std::string path;  // the output's path at the end of its links
  std::string name;  // its name in the folder
};

}  // namespace kolvarin::platform

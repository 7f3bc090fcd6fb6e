/*
 * Closes the file an OwnedFile holds when it is destroyed or takes over another's.
 */
#include "FileHandles.h"

#include "PlatformFiles.h"

namespace kolvarin::platform {

OwnedFile& OwnedFile::operator=(OwnedFile&& other) noexcept {
  if (this != &other) {
    CloseFile(file_);
    file_ = other.Release();
  }
  return *this;
}

OwnedFile::~OwnedFile() { CloseFile(file_); }

}  // namespace kolvarin::platform

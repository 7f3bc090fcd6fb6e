/*
 * Picks the attributes a new file takes from the old one; security descriptors are not touched
 * here, as ReplaceFileW keeps the old file's.
 */
#include <windows.h>

#include <string>

#include "HostCalls.h"
#include "PlatformFiles.h"

namespace kolvarin::platform {

DWORD AttributesFor(const std::string& model, bool& known) {
  known = true;
  if (model.empty()) return FILE_ATTRIBUTE_NORMAL;
  std::wstring wide;
  const DWORD attributes =
      Wide(model, wide) ? ::GetFileAttributesW(wide.c_str()) : INVALID_FILE_ATTRIBUTES;
  // The result is FILE_ATTRIBUTE_NORMAL on failure too, so callers must check known.
  known = attributes != INVALID_FILE_ATTRIBUTES;
  constexpr DWORD kCarried = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                             FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                             FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
  const DWORD carried = known ? attributes & kCarried : 0;
  // 0x820 (archive, compressed) gives 0x20; 0x800 alone gives NORMAL, as a zero would leave the
  // new file hidden.
  return carried != 0 ? carried : FILE_ATTRIBUTE_NORMAL;
}

bool GivePermissions(FileHandle, const Place& place, FileHandle, const FileIdentity&) {
  bool known = false;
  // Only whether they can be read matters here.
  AttributesFor(place.path, known);
  return known;
}

// A new file in a folder takes the folder's inherited ACL by itself.
Creation GiveNewFileRights(FileHandle, const Place&, const std::string&) {
  return Creation::kCreated;
}

}  // namespace kolvarin::platform

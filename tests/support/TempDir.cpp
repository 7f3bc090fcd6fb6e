#include "TempDir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <stdexcept>
#include <vector>

namespace kolvarin::test {

std::filesystem::path Native(const std::string& path) {
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

namespace {

std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

}  // namespace

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const std::filesystem::path candidate =
        base / ("kolvarin-test-" + std::to_string(random()) + std::to_string(random()));
    if (std::filesystem::create_directory(candidate)) path_ = Utf8(candidate);
  }
  if (path_.empty()) throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(Native(path_), ignored);
}

std::string TempDir::PathOf(std::string_view name) const { return path_ + "/" + std::string(name); }

std::string TempDir::Write(std::string_view name, std::string_view contents) const {
  std::string path = PathOf(name);
  WriteFileBytes(path, contents);
  return path;
}

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(Native(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, std::string_view contents) {
  std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
  out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> FolderEntries(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Native(path))) {
    names.push_back(Utf8(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

#ifdef _WIN32
namespace {

bool IsDiskFile(HANDLE handle) {
  DWORD flags = 0;
  return ::GetHandleInformation(handle, &flags) && ::GetFileType(handle) == FILE_TYPE_DISK;
}

// The system's table of open handles, which names this process's in one call where asking after
// every possible handle value takes a call each, half a second under wine.
struct SystemHandle {
  ULONG process;
  BYTE type;
  BYTE flags;
  USHORT value;
  PVOID object;
  ACCESS_MASK access;
};
struct SystemHandles {
  ULONG count;
  SystemHandle handles[1];
};
constexpr ULONG kSystemHandleInformation = 16;
constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);

std::optional<std::vector<HANDLE>> OwnHandles() {
  using Query = LONG(WINAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return std::nullopt;
  std::vector<std::uint64_t> buffer(1 << 16);
  for (;;) {
    const auto size = static_cast<ULONG>(buffer.size() * sizeof buffer[0]);
    ULONG needed = 0;
    const LONG status = query(kSystemHandleInformation, buffer.data(), size, &needed);
    if (status == kInfoLengthMismatch && buffer.size() < (std::size_t{1} << 26)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (status < 0) return std::nullopt;
    break;
  }
  const auto& table = *reinterpret_cast<const SystemHandles*>(buffer.data());
  std::vector<HANDLE> own;
  const DWORD self = ::GetCurrentProcessId();
  for (ULONG i = 0; i < table.count; ++i) {
    if (table.handles[i].process == self) {
      own.push_back(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(table.handles[i].value)));
    }
  }
  return own;
}

}  // namespace

// Only handles on disk files count: wine opens and closes events, threads and keys of its own
// at times of its choosing, which would make a count of every handle differ from run to run.
int OpenDescriptorCount() {
  int files = 0;
  if (const auto own = OwnHandles()) {
    for (const HANDLE handle : *own) files += IsDiskFile(handle) ? 1 : 0;
    return files;
  }
  for (std::uintptr_t value = 4; value < 0x10000; value += 4) {
    files += IsDiskFile(reinterpret_cast<HANDLE>(value)) ? 1 : 0;
  }
  return files;
}
#else
int OpenDescriptorCount() {
  int count = 0;
  std::error_code missing;
  // Without /proc (a test of that case) there is nothing to count.
  std::filesystem::directory_iterator entries("/proc/self/fd", missing);
  if (missing) return -1;
  for (const auto& entry : entries) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    // glibc's malloc reads /proc/sys/vm/overcommit_memory once, from whichever thread first
    // trims a heap: a job's thread may do it as it exits, after its work has ended. A descriptor
    // that is gone by the time it is looked at was no file left open either.
    if (!error && !target.starts_with("/proc/sys/")) ++count;
  }
  return count;
}

int OpenDescriptorCountUnder(const std::string& folder) {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
    if (!error && target.starts_with(folder + "/")) ++count;
  }
  return count;
}

#endif

}  // namespace kolvarin::test

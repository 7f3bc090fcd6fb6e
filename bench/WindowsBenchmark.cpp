// The Windows program's converter against a plain copy of the same file through 64 KiB
// ReadFile/WriteFile calls, on whole records and on records that are not whole, interleaved and
// repeated; prints the times' medians and their ratios, one a line. Google Benchmark is not
// available for mingw-w64, so this is its own small harness.
//   kolvarin_windows_bench.exe [--megabytes=N] [--rounds=N] [--folder=PATH]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchData.h"
#include "ConvertRecords.h"
#include "TextStream.h"

namespace {

namespace fs = std::filesystem;
using kolvarin::TextStream;

struct Files {
  std::string definition;
  std::string data;
  std::string shortData;  // records that are not whole, of the same layout
  std::string output;
};

void Convert(const Files& files, const std::string& dataPath) {
  const auto data = TextStream::OpenRead(dataPath);
  const auto definition = TextStream::OpenRead(files.definition);
  const auto output = TextStream::OpenWrite(files.output);
  if (!data || !definition || !output) std::abort();
  if (kolvarin::ConvertRecords(*data, *output, *definition, ',') != 0 || !output->Flush()) {
    std::abort();
  }
}

void Copy64KiB(const Files& files) {
  const HANDLE in = ::CreateFileA(files.data.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  const HANDLE out = ::CreateFileA(files.output.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE) std::abort();
  std::vector<char> buffer(64 * 1024);
  DWORD read = 0;
  while (::ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr) &&
         read > 0) {
    DWORD written = 0;
    if (!::WriteFile(out, buffer.data(), read, &written, nullptr) || written != read) std::abort();
  }
  ::CloseHandle(in);
  ::CloseHandle(out);
}

struct Measured {
  const char* name;
  void (*run)(const Files&);
  std::vector<double> milliseconds;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void WriteDefinition(const std::string& path) {
  FILE* definition = std::fopen(path.c_str(), "wb");
  if (definition == nullptr) std::abort();
  std::fputs(kolvarin::bench::kDefinitionLine, definition);
  std::fclose(definition);
}

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = 200;
  int rounds = 9;
  fs::path folder = fs::temp_directory_path();
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--megabytes=", 12) == 0) {
      megabytes = std::strtoull(argv[i] + 12, nullptr, 10);
    } else if (std::strncmp(argv[i], "--rounds=", 9) == 0) {
      rounds = std::max(1, std::atoi(argv[i] + 9));
    } else if (std::strncmp(argv[i], "--folder=", 9) == 0) {
      folder = argv[i] + 9;
    } else {
      std::fprintf(stderr, "usage: see the top of WindowsBenchmark.cpp\n");
      return 2;
    }
  }
  const fs::path dir = folder / ("kolvarin-bench-" + std::to_string(::GetCurrentProcessId()));
  fs::create_directories(dir);
  Files files{(dir / "layout.def").string(), (dir / "data.dat").string(),
              (dir / "short.dat").string(), (dir / "out.csv").string()};
  std::printf("generating %llu MB of data in %s\n", static_cast<unsigned long long>(megabytes),
              dir.string().c_str());
  WriteDefinition(files.definition);
  kolvarin::bench::WriteData(files.data, megabytes << 20);
  kolvarin::bench::WriteData(files.shortData, megabytes << 20,
                             kolvarin::bench::Shape::kShortRecords);

  Measured measured[] = {
      {"Copy64KiB", Copy64KiB, {}},
      {"ConvertRecords", [](const Files& f) { Convert(f, f.data); }, {}},
      {"ConvertShortRecords", [](const Files& f) { Convert(f, f.shortData); }, {}},
  };
  // One untimed round first, so that every file is in the cache; then each round in another
  // order, so that a busy moment of the machine does not favour one of them.
  for (Measured& m : measured) m.run(files);
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < std::size(measured); ++k) {
      Measured& m = measured[(k + static_cast<std::size_t>(round)) % std::size(measured)];
      const auto start = std::chrono::steady_clock::now();
      m.run(files);
      const std::chrono::duration<double, std::milli> took =
          std::chrono::steady_clock::now() - start;
      m.milliseconds.push_back(took.count());
    }
  }

  for (const Measured& m : measured) {
    std::printf("%s: median %.1f ms of %d rounds\n", m.name, Median(m.milliseconds), rounds);
  }
  const double copy = Median(measured[0].milliseconds);
  const double whole = Median(measured[1].milliseconds);
  const double cut = Median(measured[2].milliseconds);
  std::printf("the converter / the 64 KiB copy, medians: %.3f (target: at most 1.3)\n",
              whole / copy);
  std::printf("records that are not whole / whole ones, medians: %.3f (target: at most 2.2)\n",
              cut / whole);
  std::printf("records that are not whole / the 64 KiB copy, medians: %.3f (for the record)\n",
              cut / copy);
  fs::remove_all(dir);
  return 0;
}

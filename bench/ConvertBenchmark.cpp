// The converter against a plain copy of the same file through 64 KiB and 512-byte system calls,
// the command's whole path against `cp` and `sync`, and the converter's peak memory for a small
// and a large input; on the disk and on /dev/shm in one run, unless told where. The converter also
// meets records that are not whole. To weigh the converter's paths against each other, it can be
// told the fastest path it may take and to apply the reading rules byte by byte.
// With --compare-paths it measures each path instead, interleaved, against the copy.
//   kolvarin_bench [--megabytes=N] [--folder=PATH]... [--buffer-kib=N]
//                  [--path=whole|fields|bytes] [--plain-read-rules] [--compare-paths]
//                  [google benchmark flags]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "BenchData.h"
#include "ConversionCommand.h"
#include "ConvertRecords.h"
#include "SafeOutput.h"
#include "SettableSwitches.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using kolvarin::TextStream;

// The files of one place the benchmark runs in.
struct Files {
  std::string place;  // the folder, as given
  fs::path dir;
  std::string definition;
  std::string data;
  std::string smallData;
  std::string shortData;  // records that are not whole, of the same layout
  std::string output;
};

// What the window does with each progress report: a look at the clock, and rarely more.
class ClockWatcher : public TextStream::Watcher {
 public:
  bool GoOn(std::uint64_t bytesRead) override {
    if (std::chrono::steady_clock::now() - last_ >= std::chrono::milliseconds(50)) {
      last_ = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(bytesRead);
    }
    return true;
  }

 private:
  std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
};

void Convert(const Files& files, const std::string& dataPath,
             TextStream::Watcher* watcher = nullptr) {
  const auto data = TextStream::OpenRead(dataPath);
  const auto definition = TextStream::OpenRead(files.definition);
  const auto output = TextStream::OpenWrite(files.output);
  if (!data || !definition || !output) std::abort();
  data->Watch(watcher);
  if (kolvarin::ConvertRecords(*data, *output, *definition, ',') != 0 || !output->Flush()) {
    std::abort();
  }
}

// A window that chooses the files at once and waits for each job as a real one would, looking
// at it now and then.
class CommandWindow : public kolvarin::CommandPort, public kolvarin::JobRunner {
 public:
  explicit CommandWindow(const Files& files) : files_(files) {}
  std::string MethodText() const override { return "sas->csv"; }
  std::string DataFilePath() const override { return files_.data; }
  std::string DefinitionFilePath() const override { return files_.definition; }
  void SetSaveDialogFor(const kolvarin::ConversionMethod&) override {}
  bool RunSaveDialog() override { return true; }
  std::string SavePath() const override { return files_.output; }
  void ShowMessage(std::string_view text) override {
    if (text != kolvarin::messages::kComplete) std::abort();
    completed_ = true;
  }
  bool RunJob(kolvarin::Job::Work work) override {
    const auto job = kolvarin::Job::Start(std::move(work));
    while (!job->WaitFor(std::chrono::milliseconds(20))) benchmark::DoNotOptimize(job->Done());
    return true;
  }
  bool Leaving() const override { return false; }
  bool Completed() const { return completed_; }

 private:
  const Files& files_;
  bool completed_ = false;
};

// The command's own path through its jobs: the inputs opened by one, then the output written to a
// temporary file that replaces the old one, converted and committed (synced and renamed) by
// another, then the inputs closed by a third.
void ConvertThroughJob(const Files& files) {
  CommandWindow window(files);
  kolvarin::RunConversionCommand(window, window);
  if (!window.Completed()) std::abort();
}

// The same conversion written in place, with the same sync at its end.
void ConvertInPlaceSynced(const Files& files) {
  const auto data = TextStream::OpenRead(files.data);
  const auto definition = TextStream::OpenRead(files.definition);
  const auto output = TextStream::OpenWrite(files.output);
  if (!data || !definition || !output) std::abort();
  if (kolvarin::ConvertRecords(*data, *output, *definition, ',') != 0 || !output->Sync()) {
    std::abort();
  }
}

void Copy(const Files& files, std::size_t chunk) {
  const int in = ::open(files.data.c_str(), O_RDONLY);
  const int out = ::open(files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  std::vector<char> buffer(chunk);
  for (ssize_t n; (n = ::read(in, buffer.data(), chunk)) > 0;) {
    if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
  }
  ::close(in);
  ::close(out);
}

// What a user would type to copy the file safely: cp, then sync.
void CopyWithCpAndSync(const Files& files) {
  const char* arguments[] = {"cp", files.data.c_str(), files.output.c_str(), nullptr};
  pid_t child = 0;
  int status = 0;
  if (::posix_spawnp(&child, "cp", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0 ||
      ::waitpid(child, &status, 0) != child || status != 0) {
    std::abort();
  }
  ::sync();
}

using Task = std::function<void(const Files&)>;
struct Measured {
  const char* name;
  Task run;
};
const Measured kMeasured[] = {
    {"Copy512", [](const Files& files) { Copy(files, 512); }},
    {"ConvertRecords", [](const Files& files) { Convert(files, files.data); }},
    {"ConvertShortRecords", [](const Files& files) { Convert(files, files.shortData); }},
    {"ConvertRecordsWatched",
     [](const Files& files) {
       ClockWatcher watcher;
       Convert(files, files.data, &watcher);
     }},
    {"CommandPath", ConvertThroughJob},
    {"ConvertRecordsSynced", ConvertInPlaceSynced},
    {"CpAndSync", CopyWithCpAndSync},
    {"Copy64KiB", [](const Files& files) { Copy(files, 64 * 1024); }},
};

// The converter on each of its paths, the fastest one allowed forced for the run, and with the
// reading rules byte by byte.
struct PathSetting {
  const char* name;
  kolvarin::ConverterPath path;
  bool plainReadRules;
};
constexpr PathSetting kPathSettings[] = {
    {"Whole", kolvarin::ConverterPath::kWholeRecords, false},
    {"Fields", kolvarin::ConverterPath::kFields, false},
    {"Bytes", kolvarin::ConverterPath::kBytes, false},
    {"WholePlainReadRules", kolvarin::ConverterPath::kWholeRecords, true},
};

// The copy, then each path on whole records, then each on short ones.
std::vector<Measured> PathsMeasured() {
  std::vector<Measured> measured{{"Copy64KiB", [](const Files& files) { Copy(files, 64 * 1024); }}};
  for (const bool isShort : {false, true}) {
    for (const PathSetting& setting : kPathSettings) {
      measured.push_back({setting.name, [&setting, isShort](const Files& files) {
                            kolvarin::test::ForceConverterPath(setting.path);
                            kolvarin::test::UsePlainReadRules(setting.plainReadRules);
                            Convert(files, isShort ? files.shortData : files.data);
                          }});
    }
  }
  return measured;
}

// Each as `PLACE/NAME`, repeated and interleaved, so that a busy moment of the machine does not
// favour one of them. Each run starts with nothing waiting to be written, untimed: otherwise the
// dirty pages one run leaves behind slow whichever runs next.
void Register(const Files& files, bool comparePaths) {
  const std::vector<Measured> all =
      comparePaths ? PathsMeasured()
                   : std::vector<Measured>(std::begin(kMeasured), std::end(kMeasured));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const Measured& measured = all[i];
    const bool isShort = comparePaths && i > std::size(kPathSettings);
    const std::string name =
        comparePaths && i > 0
            ? std::string(isShort ? "ShortRecords" : "Records") + "On" + measured.name
            : measured.name;
    benchmark::RegisterBenchmark(
        (files.place + "/" + name).c_str(),
        [&files, run = measured.run](benchmark::State& state) {
          for (auto _ : state) {
            state.PauseTiming();
            ::sync();
            state.ResumeTiming();
            run(files);
          }
          state.SetBytesProcessed(state.iterations() *
                                  static_cast<std::int64_t>(fs::file_size(files.data)));
        })
        ->Unit(benchmark::kMillisecond)
        ->MinTime(1)
        ->Repetitions(7)
        ->UseRealTime();
  }
}

// Peak resident memory of a child process that converts `dataPath`, in KiB.
long PeakMemoryOfConversion(const Files& files, const std::string& dataPath) {
  const pid_t child = ::fork();
  if (child == 0) {
    Convert(files, dataPath);
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return usage.ru_maxrss;
}

// Prints the console table, then the place's ratios of medians, a line each.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void MeasureIn(const Files& files) { files_ = &files; }
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.aggregate_name == "median") {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n");
    if (const Files* place = files_) {
      const Files& files = *place;
      Ratio(files, "the converter / the 64 KiB copy", "ConvertRecords", "Copy64KiB",
            "target: at most 1.25 on /dev/shm");
      Ratio(files, "records that are not whole / whole ones", "ConvertShortRecords",
            "ConvertRecords", "target: at most 2.2");
      Ratio(files, "the command's whole path (the jobs, the sync, the rename) / cp and sync",
            "CommandPath", "CpAndSync", "target: at most 1.2 on the disk");
      Ratio(files, "the converter / the 512-byte copy", "ConvertRecords", "Copy512",
            "for the record");
      Ratio(files, "the converter with the progress watcher / without it", "ConvertRecordsWatched",
            "ConvertRecords", "target: at most 1.02");
      Ratio(files, "the command's whole path / ConvertRecords writing in place and syncing",
            "CommandPath", "ConvertRecordsSynced", "target: at most 1.02");
      for (const PathSetting& setting : kPathSettings) {
        const std::string records = std::string("RecordsOn") + setting.name;
        const std::string shortRecords = "Short" + records;
        Ratio(files, (records + " / the 64 KiB copy").c_str(), records.c_str(), "Copy64KiB",
              "paths compared");
        Ratio(files, (shortRecords + " / the 64 KiB copy").c_str(), shortRecords.c_str(),
              "Copy64KiB", "paths compared");
      }
    }
  }

 private:
  void Ratio(const Files& files, const char* what, const char* measured, const char* against,
             const char* target) {
    const auto a = seconds_.find(files.place + "/" + measured);
    const auto b = seconds_.find(files.place + "/" + against);
    if (a == seconds_.end() || b == seconds_.end()) return;
    std::printf("%s: %s, medians: %.3f (%s)\n", files.place.c_str(), what, a->second / b->second,
                target);
  }

  const Files* files_ = nullptr;
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  std::uint64_t megabytes = 200;
  std::vector<std::string> folders;
  bool comparePaths = false;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--megabytes=", 12) == 0) {
      megabytes = std::strtoull(argv[i] + 12, nullptr, 10);
    } else if (std::strncmp(argv[i], "--folder=", 9) == 0) {
      folders.emplace_back(argv[i] + 9);
    } else if (std::strncmp(argv[i], "--buffer-kib=", 13) == 0) {
      // To choose the streams' block size by measurement.
      kolvarin::test::UseStreamBufferSize(std::strtoull(argv[i] + 13, nullptr, 10) * 1024);
    } else if (std::strncmp(argv[i], "--path=", 7) == 0) {
      using kolvarin::ConverterPath;
      const std::string path = argv[i] + 7;
      kolvarin::test::ForceConverterPath(path == "fields"  ? ConverterPath::kFields
                                         : path == "bytes" ? ConverterPath::kBytes
                                                           : ConverterPath::kWholeRecords);
    } else if (std::strcmp(argv[i], "--compare-paths") == 0) {
      comparePaths = true;
    } else if (std::strcmp(argv[i], "--plain-read-rules") == 0) {
      kolvarin::test::UsePlainReadRules(true);
    } else {
      rest.push_back(argv[i]);
    }
  }
  // The disk (where /tmp is, here) and memory alone, unless told.
  if (folders.empty()) folders = {"/tmp", "/dev/shm"};
  // Interleave the repetitions unless told otherwise.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  rest.insert(rest.begin() + 1, interleave.data());
  int restCount = static_cast<int>(rest.size());
  benchmark::Initialize(&restCount, rest.data());

  std::vector<Files> places(folders.size());
  for (std::size_t i = 0; i < folders.size(); ++i) {
    Files& files = places[i];
    files.place = folders[i];
    std::string pattern = folders[i] + "/kolvarin-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    files.dir = pattern;
    files.definition = (files.dir / "layout.def").string();
    files.data = (files.dir / "data.dat").string();
    files.smallData = (files.dir / "small.dat").string();
    files.shortData = (files.dir / "short.dat").string();
    files.output = (files.dir / "out.csv").string();
    if (FILE* def = std::fopen(files.definition.c_str(), "wb")) {
      std::fputs(kolvarin::bench::kDefinitionLine, def);
      std::fclose(def);
    }
    std::printf("generating %llu MB of data in %s\n", static_cast<unsigned long long>(megabytes),
                pattern.c_str());
    kolvarin::bench::WriteData(files.data, megabytes << 20);
    kolvarin::bench::WriteData(files.smallData, (megabytes << 20) / 10);
    kolvarin::bench::WriteData(files.shortData, megabytes << 20,
                               kolvarin::bench::Shape::kShortRecords);
  }

  const Files& first = places.front();
  std::printf("peak memory converting %llu MB: %ld KiB; %llu MB: %ld KiB\n",
              static_cast<unsigned long long>(megabytes / 10),
              PeakMemoryOfConversion(first, first.smallData),
              static_cast<unsigned long long>(megabytes),
              PeakMemoryOfConversion(first, first.data));

  // One place after the other, each on its own: the disk's writing back must not slow the timings
  // in memory.
  RatioReporter reporter;
  for (const Files& files : places) {
    ::sync();
    Register(files, comparePaths);
    reporter.MeasureIn(files);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::ClearRegisteredBenchmarks();
  }
  benchmark::Shutdown();
  for (const Files& files : places) fs::remove_all(files.dir);
  return 0;
}
